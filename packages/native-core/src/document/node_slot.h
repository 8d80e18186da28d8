// node_slot.h: one arena entry of a DocumentStore.
// Links are 32-bit slot indices with `no_slot` for "none"; every slot is created
// with generation 1 and never emptied, moved or reused, so the generation is a constant.
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "node/node_id.h"

namespace nc {

enum class NodeKind : std::uint8_t { Document, Doctype, DocumentFragment, Element, Text, Comment };

// DOM node type numbers: 9, 10, 11, 1, 3, 8.
constexpr std::int32_t dom_node_type(NodeKind kind) {
  switch (kind) {
    case NodeKind::Document: return 9;
    case NodeKind::Doctype: return 10;
    case NodeKind::DocumentFragment: return 11;
    case NodeKind::Element: return 1;
    case NodeKind::Text: return 3;
    case NodeKind::Comment: return 8;
  }
  return 0;
}

inline constexpr std::uint32_t no_slot = std::numeric_limits<std::uint32_t>::max();
inline constexpr std::uint32_t slot_generation = 1;
inline constexpr std::uint32_t payload_limit = std::uint32_t{1} << 29;

struct DoctypeData {
  std::string name;
  std::string public_id;
  std::string system_id;
};

struct NodeSlot {
  std::uint32_t parent = no_slot;
  std::uint32_t first_child = no_slot;
  std::uint32_t last_child = no_slot;
  std::uint32_t previous_sibling = no_slot;
  std::uint32_t next_sibling = no_slot;
  // Index into the store's table for the kind: elements, character data
  // (Text and Comment) or doctypes; unused for Document and DocumentFragment.
  // Packed with the kind into one word, so a slot is six words.
  std::uint32_t payload : 29 = 0;
  NodeKind kind : 3 = NodeKind::Document;

  static constexpr std::uint32_t generation = slot_generation;
};
static_assert(sizeof(NodeSlot) == 24);

constexpr NodeId id_at(std::uint32_t index) { return NodeId{index, slot_generation}; }

}  // namespace nc
