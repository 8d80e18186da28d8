// attribute.h: an element's attributes, an ordered list with unique names.
// Names compare byte for byte (case-sensitive). A short list is searched first to last; a
// long one through the name -> position map the store keeps for it.
// The store keeps the entries as AttributeRecord (a name number and a text address);
// AttributeList is a read-only view of one element's entries, valid until the store
// next changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "node/string_arena.h"

namespace nc {

struct AttributeRecord {
  std::uint32_t name = 0;  // in the store's NameTable
  StringRef value;
};
static_assert(sizeof(AttributeRecord) == 12);

// Name text number -> position of the first entry of that text in one element's list, and
// how many entries carry the text (see document/attribute_positions.h). Positions are kept
// plus `shift`, so that taking out an entry near the front moves all the later ones up a
// place by one change of it.
class AttributePositionMap {
 public:
  [[nodiscard]] std::optional<std::uint32_t> position(std::uint32_t text) const {
    const auto it = by_text_.find(text);
    if (it == by_text_.end()) return std::nullopt;
    return it->second.stored - shift_;
  }
  // An entry of `text` at position `at`, behind those already counted; whether the text is new.
  bool add(std::uint32_t text, std::uint32_t at) {
    const auto [it, made] = by_text_.try_emplace(text, Entry{at + shift_, 0});
    ++it->second.count;
    return made;
  }
  void reserve(std::size_t n) { by_text_.reserve(n); }
  [[nodiscard]] std::size_t size() const { return by_text_.size(); }

 private:
  friend class AttributePositions;
  struct Entry {
    std::uint32_t stored;  // position + shift_ (modulo 2^32)
    std::uint32_t count;
  };
  std::unordered_map<std::uint32_t, Entry> by_text_;
  std::uint32_t shift_ = 0;
};

// One entry as readers see it.
struct Attribute {
  std::string_view name;
  std::string_view value;
};

class AttributeList {
 public:
  AttributeList() = default;
  AttributeList(const AttributeRecord* first, std::size_t count, const NameTable* names, const StringArena* texts,
                const AttributePositionMap* positions = nullptr)
      : first_(first), count_(count), names_(names), texts_(texts), positions_(positions) {}

  [[nodiscard]] bool contains_key(std::string_view name) const { return find(name) != nullptr; }
  // The value of the entry with this name; none when absent.
  [[nodiscard]] std::optional<std::string_view> get(std::string_view name) const {
    const AttributeRecord* r = find(name);
    if (!r) return std::nullopt;
    return texts_->view(r->value);
  }
  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  [[nodiscard]] Attribute operator[](std::size_t i) const {
    return Attribute{names_->text(first_[i].name), texts_->view(first_[i].value)};
  }

  class iterator {
   public:
    iterator(const AttributeList* list, std::size_t i) : list_(list), i_(i) {}
    Attribute operator*() const { return (*list_)[i_]; }
    iterator& operator++() {
      ++i_;
      return *this;
    }
    friend bool operator==(const iterator& a, const iterator& b) { return a.i_ == b.i_; }

   private:
    const AttributeList* list_;
    std::size_t i_;
  };
  [[nodiscard]] iterator begin() const { return iterator(this, 0); }
  [[nodiscard]] iterator end() const { return iterator(this, count_); }

 private:
  [[nodiscard]] const AttributeRecord* find(std::string_view name) const {
    if (positions_) {
      const std::optional<std::uint32_t> id = names_->find(name);
      if (!id) return nullptr;
      const std::optional<std::uint32_t> at = positions_->position(*id);
      return at ? &first_[*at] : nullptr;
    }
    for (std::size_t i = 0; i < count_; ++i)
      if (names_->text(first_[i].name) == name) return &first_[i];
    return nullptr;
  }
  const AttributeRecord* first_ = nullptr;
  std::size_t count_ = 0;
  const NameTable* names_ = nullptr;
  const StringArena* texts_ = nullptr;
  const AttributePositionMap* positions_ = nullptr;
};

}  // namespace nc
