// element_data.h: the payload of an Element node: its ASCII-lowercased name, its
// attributes and, for a `template`, the fragment holding its contents.
#pragma once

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

struct ElementData {
  std::optional<NodeId> template_content;
  std::string name;
  AttributeList attributes;

  // ElementData::new: the name lowered, no attributes, no template content.
  static ElementData make(std::string_view name) {
    ElementData data;
    data.name = ascii_lowercase(name);
    return data;
  }
};

}  // namespace nc
