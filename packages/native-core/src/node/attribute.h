// attribute.h: an element's attributes, an ordered list with unique names.
// Names compare byte for byte (case-sensitive); every search runs first to last.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nc {

struct Attribute {
  std::string name;
  std::string value;
};

class AttributeList {
 public:
  [[nodiscard]] bool contains_key(std::string_view name) const { return find(name) != nullptr; }
  // The value of the entry with this name, lent; none when absent.
  [[nodiscard]] const std::string* get(std::string_view name) const {
    const Attribute* a = find(name);
    return a ? &a->value : nullptr;
  }
  // Replaces the value in place (entry keeps its position and stored name) and
  // returns the old value, or appends a new entry and returns none.
  std::optional<std::string> insert(std::string name, std::string value);
  // Removes the entry with this name; later entries move up one place.
  std::optional<std::string> remove(std::string_view name);

  [[nodiscard]] const std::vector<Attribute>& entries() const { return entries_; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  [[nodiscard]] bool empty() const { return entries_.empty(); }
  void reserve(std::size_t n) { entries_.reserve(n); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  [[nodiscard]] const Attribute* find(std::string_view name) const {
    for (const Attribute& a : entries_)
      if (a.name == name) return &a;
    return nullptr;
  }
  std::vector<Attribute> entries_;
};

}  // namespace nc
