// active_formatting.h: the list of active formatting elements.
// Entries are markers or elements with a copy of the token they were made for (name and
// attributes, kept by the builder in one append-only arena and referred to by index), so
// "reconstruct the active formatting elements" and the adoption agency can make them
// again. The list counts its entries per tag and per token signature, so the
// common questions (is there an `a` after the last marker? could the Noah's Ark clause
// apply?) are answered without walking a long list.
#pragma once

#include <algorithm>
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
  std::uint64_t signature = 0;                             // of tag and attributes, order-insensitive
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
    ++stamp_;
    Entry e;
    e.marker = true;
    entries_.push_back(std::move(e));
  }
  void push(Entry e) {
    count(e, +1);
    if (std::size_t(e.atom) < lookups_.size())
      lookups_[std::size_t(e.atom)].stamp = 0;  // only its tag's answer changes
    entries_.push_back(std::move(e));
  }
  void insert(std::size_t index, Entry e) {
    ++stamp_;
    count(e, +1);
    entries_.insert(entries_.begin() + std::ptrdiff_t(index), std::move(e));
  }
  void erase(std::size_t index) {
    ++stamp_;
    count(entries_[index], -1);
    entries_.erase(entries_.begin() + std::ptrdiff_t(index));
  }
  // Point an entry at a new node made from the same token.
  void replace_node(std::size_t index, Handle node, std::uint32_t serial) {
    entries_[index].node = node;
    entries_[index].serial = serial;
  }

  // Empties the list; the tables keep their capacity for the next parse.
  void clear() {
    entries_.clear();
    per_atom_.clear();
    lookups_.clear();
    per_signature_.clear();
  }
  [[nodiscard]] std::size_t capacity_bytes() const noexcept {
    return entries_.capacity() * sizeof(Entry) + per_atom_.capacity() * sizeof(std::uint32_t) +
           lookups_.capacity() * sizeof(Lookup) + per_signature_.capacity_bytes();
  }

  [[nodiscard]] std::uint32_t count_of(Atom atom) const noexcept {
    return std::size_t(atom) < per_atom_.size() ? per_atom_[std::size_t(atom)] : 0;
  }
  // The number of elements with this signature: below three, the Noah's Ark clause
  // cannot apply.
  [[nodiscard]] std::uint32_t count_of_signature(std::uint64_t signature) const noexcept {
    return per_signature_.get(signature);
  }

  // The last element with the tag between the end of the list and the last marker.
  // The answer is kept per tag until the list changes in a way that can move it, so a
  // tag that keeps failing (out of scope behind a table) does not walk a long list again.
  [[nodiscard]] std::int64_t find_after_last_marker(Atom atom) const {
    if (count_of(atom) == 0) return -1;
    if (lookups_.size() <= std::size_t(atom)) lookups_.resize(std::size_t(atom) + 1);
    Lookup& cached = lookups_[std::size_t(atom)];
    if (cached.stamp == stamp_) return cached.index;
    std::int64_t found = -1;
    for (std::size_t i = entries_.size(); i-- > 0;) {
      if (entries_[i].marker) break;
      if (entries_[i].atom == atom) {
        found = std::int64_t(i);
        break;
      }
    }
    cached = Lookup{stamp_, found};
    return found;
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
    per_signature_.add(e.signature, delta);
  }

  // Counts per 64-bit key in one open-addressing table (linear probing, deletion by
  // backward shift): no allocation per entry, unlike a node-based map.
  class Counter {
   public:
    [[nodiscard]] std::uint32_t get(std::uint64_t key) const noexcept {
      if (slots_.empty()) return 0;
      key = stored(key);
      for (std::size_t i = index(key);; i = (i + 1) & mask()) {
        if (slots_[i].key == key) return slots_[i].count;
        if (slots_[i].key == 0) return 0;
      }
    }
    void add(std::uint64_t key, int delta) {
      key = stored(key);
      if (delta > 0 && (used_ + 1) * 2 > slots_.size()) grow();
      std::size_t i = index(key);
      while (slots_[i].key != key && slots_[i].key != 0) i = (i + 1) & mask();
      if (slots_[i].key == 0) {
        if (delta <= 0) return;
        slots_[i].key = key;
        ++used_;
      }
      slots_[i].count += std::uint32_t(delta);
      if (slots_[i].count == 0) erase_at(i);
    }

    void clear() {
      std::fill(slots_.begin(), slots_.end(), Slot{});
      used_ = 0;
    }
    [[nodiscard]] std::size_t capacity_bytes() const noexcept { return slots_.capacity() * sizeof(Slot); }

   private:
    struct Slot {
      std::uint64_t key = 0;  // 0: empty
      std::uint32_t count = 0;
    };
    static std::uint64_t stored(std::uint64_t key) noexcept { return key == 0 ? 1 : key; }
    [[nodiscard]] std::size_t mask() const noexcept { return slots_.size() - 1; }
    [[nodiscard]] std::size_t index(std::uint64_t key) const noexcept {
      return std::size_t((key * 0x9e3779b97f4a7c15ull) >> 32) & mask();
    }
    void grow() {
      std::vector<Slot> old = std::move(slots_);
      slots_.assign(old.empty() ? 16 : old.size() * 2, Slot{});
      used_ = 0;
      for (const Slot& s : old) {
        if (s.key == 0) continue;
        std::size_t i = index(s.key);
        while (slots_[i].key != 0) i = (i + 1) & mask();
        slots_[i] = s;
        ++used_;
      }
    }
    void erase_at(std::size_t hole) {
      slots_[hole] = Slot{};
      --used_;
      // Backward shift: move later entries of the probe run into the hole.
      for (std::size_t i = (hole + 1) & mask(); slots_[i].key != 0; i = (i + 1) & mask()) {
        const std::size_t home = index(slots_[i].key);
        const bool movable = hole <= i ? (home <= hole || home > i) : (home <= hole && home > i);
        if (movable) {
          slots_[hole] = slots_[i];
          slots_[i] = Slot{};
          hole = i;
        }
      }
    }
    std::vector<Slot> slots_;
    std::size_t used_ = 0;
  };

  struct Lookup {
    std::uint64_t stamp = 0;  // valid while equal to stamp_
    std::int64_t index = -1;
  };
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> per_atom_;
  std::uint64_t stamp_ = 1;  // advances on every change that can move a lookup's answer
  mutable std::vector<Lookup> lookups_;
  Counter per_signature_;
};

}  // namespace html
