// thread_spare.h: working containers a parser keeps warm between parses on one thread.
// A parse that grows its buffers from nothing and frees them at the end pays, on a page
// of a few hundred kilobytes, for dozens of large allocations: malloc walking its bins
// and the kernel faulting in fresh pages. Instead a parser takes its thread's spare set
// when it starts and gives it back, emptied but with its capacity, when it ends.
//
// An owner names its kept containers once, in one list of its members:
//   auto spares() { return std::tie(buf_, names_, stack_); }
//   Owner() { ThreadSpare<Owner>::take(spares()); }
//   ~Owner() { ThreadSpare<Owner>::give_back(spares()); }
// so a new container is one more name there. Taking leaves an empty set behind, so a
// parse started while another runs on the same thread simply starts from empty
// containers. A set that one huge page grew past its cap (node/retention.h) is freed
// rather than kept, so no page pins memory for the thread's lifetime.
#pragma once

#include <cstddef>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "node/retention.h"

namespace html {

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
[[nodiscard]] std::size_t capacity_bytes(const T& t) noexcept { return t.capacity_bytes(); }

// One spare set per owner type and thread.
template <typename Owner>
class ThreadSpare {
 public:
  // Moves the thread's spare containers into `members` (empty ones when there are none).
  template <typename... C>
  static void take(std::tuple<C&...> members) {
    members = std::exchange(spare<C...>(), std::tuple<C...>{});
  }
  // Clears `members`, keeping their capacity, and keeps them for the next parse unless
  // they hold more than the cap.
  template <typename... C>
  static void give_back(std::tuple<C&...> members) {
    std::apply(
        [](C&... c) {
          (c.clear(), ...);
          if ((capacity_bytes(c) + ...) <= nc::retention::parser_spare_set_bytes)
            spare<C...>() = std::forward_as_tuple(std::move(c)...);
        },
        members);
  }

 private:
  template <typename... C>
  static std::tuple<C...>& spare() {
    thread_local std::tuple<C...> set;
    return set;
  }
};

}  // namespace html
