#include "parser/spare_core.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#if defined(__linux__)
#include <sched.h>
#endif

namespace nc::parser {
namespace {

#if defined(__linux__)
struct Sample {
  std::uint64_t total = 0;
  std::uint64_t idle = 0;
};

// The summed busy and idle clock ticks of the processors in `allowed`, from /proc/stat.
bool read_sample(const cpu_set_t& allowed, Sample& out) {
  std::FILE* f = std::fopen("/proc/stat", "re");
  if (!f) return false;
  char line[512];
  bool any = false;
  out = {};
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "cpu", 3) != 0) break;  // the processor lines come first
    if (line[3] < '0' || line[3] > '9') continue;  // the all-processors line
    char* at = line + 3;
    const long cpu = std::strtol(at, &at, 10);
    if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &allowed)) continue;
    // user nice system idle iowait irq softirq steal
    std::uint64_t v[8] = {};
    for (auto& x : v) x = std::strtoull(at, &at, 10);
    for (const auto x : v) out.total += x;
    out.idle += v[3] + v[4];
    any = true;
  }
  std::fclose(f);
  return any;
}
#endif

}  // namespace

bool spare_core() noexcept {
#if defined(__linux__)
  using Clock = std::chrono::steady_clock;
  static std::mutex mutex;
  static Sample last;
  static Clock::time_point sampled_at;
  static std::atomic<int> answer{-1};  // -1: not known yet
  const int known = answer.load(std::memory_order_relaxed);
  // Another thread taking a sample: its last answer serves.
  std::unique_lock lock(mutex, std::try_to_lock);
  if (!lock.owns_lock()) return known == 1;
  const auto now = Clock::now();
  if (known >= 0 && now - sampled_at < std::chrono::milliseconds(100)) return known != 0;
  cpu_set_t allowed;
  Sample sample;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !read_sample(allowed, sample)) {
    answer.store(1, std::memory_order_relaxed);
    sampled_at = now;
    return true;
  }
  // The first sample has nothing before it to compare with: no thread until the next.
  // Counters that went back (a processor taken offline) give no answer either.
  const bool comparable = known >= 0 && sample.total >= last.total && sample.idle >= last.idle;
  const std::uint64_t total = comparable ? sample.total - last.total : 0;
  const std::uint64_t idle = comparable ? sample.idle - last.idle : 0;
  const int processors = CPU_COUNT(&allowed);
  const bool spare = total > 0 && static_cast<double>(idle) / static_cast<double>(total) * processors >= 1.5;
  last = sample;
  sampled_at = now;
  answer.store(spare ? 1 : 0, std::memory_order_relaxed);
  return spare;
#else
  return true;
#endif
}

}  // namespace nc::parser
