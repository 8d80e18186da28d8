// thread_spare.h: working containers a parser keeps warm between parses on one thread.
// A parse that grows its buffers from nothing and frees them at the end pays, on a page
// of a few hundred kilobytes, for dozens of large allocations: malloc walking its bins
// and the kernel faulting in fresh pages. Instead a parser takes its thread's spare set
// when it starts and gives it back, emptied but with its capacity, when it ends.
//
// Taking leaves an empty set behind, so a parse started while another runs on the same
// thread simply starts from empty containers. A set that one huge page grew past
// `max_kept_bytes` is freed rather than kept, so no page pins memory for the thread's
// lifetime.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace html {

inline constexpr std::size_t max_kept_bytes = std::size_t{4} << 20;

template <typename Set>
class ThreadSpare {
 public:
  [[nodiscard]] static Set take() { return std::exchange(spare(), Set{}); }
  // `set` must already be cleared; `bytes` is the capacity it holds.
  static void give_back(Set&& set, std::size_t bytes) {
    if (bytes <= max_kept_bytes) spare() = std::move(set);
  }

 private:
  static Set& spare() {
    thread_local Set set;
    return set;
  }
};

// Heap bytes held by a container's capacity, for the cap above.
template <typename T>
[[nodiscard]] std::size_t capacity_bytes(const std::vector<T>& v) noexcept {
  return v.capacity() * sizeof(T);
}
[[nodiscard]] inline std::size_t capacity_bytes(const std::vector<bool>& v) noexcept { return v.capacity() / 8; }
[[nodiscard]] inline std::size_t capacity_bytes(const std::string& s) noexcept { return s.capacity(); }
// The parser's own containers say what they hold.
template <typename T>
  requires requires(const T& t) { t.capacity_bytes(); }
[[nodiscard]] std::size_t capacity_bytes(const T& t) noexcept {
  return t.capacity_bytes();
}
// The sum over a whole spare set's containers.
template <typename... C>
  requires(sizeof...(C) > 1)
[[nodiscard]] std::size_t capacity_bytes(const C&... containers) noexcept {
  return (capacity_bytes(containers) + ...);
}

}  // namespace html
