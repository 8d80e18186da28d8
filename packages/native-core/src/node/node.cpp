#include <string>

#include "node/attribute.h"
#include "node/element_data.h"
#include "node/node_id.h"

namespace nc {

std::string debug_string(NodeId id) {
  std::string out = "NodeId { index: ";
  out += std::to_string(id.index);
  out += ", generation: ";
  out += std::to_string(id.generation);
  out += " }";
  return out;
}

std::optional<std::string> AttributeList::insert(std::string name, std::string value) {
  for (Attribute& a : entries_) {
    if (a.name == name) {
      std::string old = std::move(a.value);
      a.value = std::move(value);
      return old;
    }
  }
  entries_.push_back(Attribute{std::move(name), std::move(value)});
  return std::nullopt;
}

std::optional<std::string> AttributeList::remove(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->name == name) {
      std::string old = std::move(it->value);
      entries_.erase(it);
      return old;
    }
  }
  return std::nullopt;
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return out;
}

}  // namespace nc
