// active_formatting.h: the list of active formatting elements.
// Entries are markers or elements with a copy of the token they were made for (name and
// attributes, kept by the builder in one append-only arena and referred to by index), so
// "reconstruct the active formatting elements" and the adoption agency can make them
// again. The list counts its entries per tag and per token signature, so the
// common questions (is there an `a` after the last marker? could the Noah's Ark clause
// apply?) are answered without walking a long list.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "html/qualified_name.h"

namespace html {

// An attribute of a saved token: offsets into the builder's text arena.
struct SavedAttribute {
  std::uint32_t name = 0, name_size = 0;  // lowercase token name (HTML: no adjustment)
  std::uint32_t value = 0, value_size = 0;
  Atom atom = Atom::Unknown;
};

template <typename Handle>
struct FormattingEntry {
  bool marker = false;
  Handle node{};
  std::uint32_t serial = 0;
  Atom atom = Atom::Unknown;
  std::uint64_t signature = 0;  // of tag and attributes, order-insensitive
  std::uint32_t first_attribute = 0, attribute_count = 0;  // in the builder's saved attributes
};

template <typename Handle>
class ActiveFormattingElements {
 public:
  using Entry = FormattingEntry<Handle>;

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] Entry& operator[](std::size_t i) noexcept { return entries_[i]; }
  [[nodiscard]] const Entry& operator[](std::size_t i) const noexcept { return entries_[i]; }
  [[nodiscard]] const Entry& back() const noexcept { return entries_.back(); }

  void push_marker() {
    Entry e;
    e.marker = true;
    entries_.push_back(std::move(e));
  }
  void push(Entry e) {
    count(e, +1);
    entries_.push_back(std::move(e));
  }
  void insert(std::size_t index, Entry e) {
    count(e, +1);
    entries_.insert(entries_.begin() + std::ptrdiff_t(index), std::move(e));
  }
  void erase(std::size_t index) {
    count(entries_[index], -1);
    entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  }
  // Point an entry at a new node made from the same token.
  void replace_node(std::size_t index, Handle node, std::uint32_t serial) {
    entries_[index].node = node;
    entries_[index].serial = serial;
  }

  // "Clear the list of active formatting elements up to the last marker".
  void clear_to_last_marker() {
    while (!entries_.empty()) {
      const bool was_marker = entries_.back().marker;
      count(entries_.back(), -1);
      entries_.pop_back();
      if (was_marker) break;
    }
  }

  [[nodiscard]] std::uint32_t count_of(Atom atom) const noexcept {
    return std::size_t(atom) < per_atom_.size() ? per_atom_[std::size_t(atom)] : 0;
  }
  // At least the number of elements with this signature (entries whose signatures share
  // a bucket count together): below three, the Noah's Ark clause cannot apply.
  [[nodiscard]] std::uint32_t count_of_signature(std::uint64_t signature) const noexcept {
    return per_signature_[bucket(signature)];
  }

  // The last element with the tag between the end of the list and the last marker.
  [[nodiscard]] std::int64_t find_after_last_marker(Atom atom) const noexcept {
    if (count_of(atom) == 0) return -1;
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].marker) return -1;
      if (entries_[i].atom == atom) return std::int64_t(i);
    }
    return -1;
  }
  [[nodiscard]] std::int64_t find_serial(std::uint32_t serial) const noexcept {
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (!entries_[i].marker && entries_[i].serial == serial) return std::int64_t(i);
    return -1;
  }

 private:
  void count(const Entry& e, int delta) {
    if (e.marker) return;
    if (per_atom_.size() <= std::size_t(e.atom)) per_atom_.resize(std::size_t(e.atom) + 1);
    per_atom_[std::size_t(e.atom)] += std::uint32_t(delta);
    per_signature_[bucket(e.signature)] += std::uint32_t(delta);
  }
  static std::size_t bucket(std::uint64_t signature) noexcept { return (signature ^ (signature >> 29)) & 1023; }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> per_atom_;
  std::array<std::uint32_t, 1024> per_signature_{};
};

}  // namespace html
