// element_data.h: the payload of an Element node: its ASCII-lowercased name, its
// attributes and, for a `template`, the fragment holding its contents.
// The store keeps an ElementRecord per element (12 bytes: numbers only); ElementData
// is the view readers get, valid until the store next changes.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "node/attribute.h"
#include "node/node_id.h"

namespace nc {

// Lowers A-Z to a-z; every other byte (non-ASCII included) stays.
std::string ascii_lowercase(std::string_view text);
// Raises a-z to A-Z; every other byte stays.
std::string ascii_uppercase(std::string_view text);
// Whether any byte is A-Z.
bool has_ascii_upper(std::string_view text);
// Whether `text` spells `lower` (given in lower case) ignoring ASCII case.
bool equals_ascii_lowercase(std::string_view text, std::string_view lower);

struct ElementRecord {
  static constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t name = 0;             // in the store's NameTable, lowercased
  std::uint32_t first_attribute = 0;  // in the store's attribute table
  std::uint32_t attribute_count = 0;
};

struct ElementData {
  std::uint32_t name_id = 0;
  std::string_view name;
  AttributeList attributes;
  std::optional<NodeId> template_content;
};

}  // namespace nc
