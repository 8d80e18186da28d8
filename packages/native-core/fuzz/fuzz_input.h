// fuzz_input.h: what the fuzz targets share: a reader that turns the fuzzer's bytes into
// choices and strings, and a check that aborts with a message, so a broken property
// shows up as a crash the fuzzer saves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <string>
#include <string_view>

namespace nc::fuzz {

[[noreturn]] inline void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
  std::abort();
}

#define NC_FUZZ_CHECK(cond, detail)                 \
  do {                                              \
    if (!(cond)) ::nc::fuzz::fail(#cond, (detail)); \
  } while (0)

// Reads choices from the front of the input; runs out into zeros.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : p_(data), end_(data + size) {}
  [[nodiscard]] bool empty() const { return p_ == end_; }
  std::uint8_t byte() { return p_ == end_ ? 0 : *p_++; }
  // A number in [0, n); n must be positive.
  std::uint32_t below(std::uint32_t n) {
    std::uint32_t v = byte();
    if (n > 256) v = (v << 8) | byte();
    if (n > 65536) v = (v << 8) | byte();
    return v % n;
  }
  bool flag() { return byte() & 1; }
  // A string of up to `max` bytes, its length read first.
  std::string text(std::size_t max) {
    std::size_t n = below(static_cast<std::uint32_t>(max) + 1);
    n = std::min<std::size_t>(n, static_cast<std::size_t>(end_ - p_));
    std::string s(reinterpret_cast<const char*>(p_), n);
    p_ += n;
    return s;
  }
  // Everything that is left.
  std::string_view rest() {
    std::string_view s(reinterpret_cast<const char*>(p_), static_cast<std::size_t>(end_ - p_));
    p_ = end_;
    return s;
  }

 private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
};

// A store invariant failure as a crash with the store's complaint.
#define NC_FUZZ_CHECK_STORE(store)                                                                        \
  do {                                                                                                    \
    if (auto broken = ::nc::check_store_invariants(store)) ::nc::fuzz::fail("store invariants", *broken); \
  } while (0)

}  // namespace nc::fuzz
