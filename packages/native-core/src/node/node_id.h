// node_id.h: the generational identifier of one node of one store.
// Slots are never reused, so every issued id has generation 1; the generation is
// still carried so that ids decoded from JavaScript numbers can be checked.
#pragma once

#if !defined(__cpp_lib_expected) && __has_include(<version>)
#include <version>
#endif
#if !defined(__cpp_lib_expected)
#error "native-core needs std::expected: g++ >= 12 with -std=c++2b"
#endif

#include <cstdint>
#include <string>

namespace nc {

struct NodeId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  friend constexpr bool operator==(NodeId, NodeId) = default;
};

// "NodeId { index: 5, generation: 1 }", the form error messages use.
std::string debug_string(NodeId id);

}  // namespace nc
