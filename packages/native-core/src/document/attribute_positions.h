// attribute_positions.h: name number -> position in an element's attribute list, for
// elements with many attributes. The list in the attribute table stays the one record of
// names, values and order; this only spares the search from first to last that would make
// n distinct names cost n^2 to add or look up. Kept per element record, built on the first
// lookup in a long list, kept in step with appends and removals. Names go by their text
// (NameTable::canonical): an entry named `xlink:href` is found as "href", and where two
// entries share a text the map holds the first, as a search from the front finds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "node/attribute.h"
#include "node/string_arena.h"

namespace nc {

class AttributePositions {
 public:
  // Lists shorter than this are searched directly.
  static constexpr std::uint32_t from_count = 16;

  // The positions of the list of element record `record`; none for a short list.
  const AttributePositionMap* of(std::uint32_t record, std::span<const AttributeRecord> entries,
                                 const NameTable& names) {
    if (entries.size() < from_count) return nullptr;
    auto [it, made] = by_record_.try_emplace(record);
    if (made) {
      try {
        it->second.reserve(entries.size());
        for (std::uint32_t i = 0; i < entries.size(); ++i) it->second.emplace(names.canonical(entries[i].name), i);
      } catch (...) {  // no half-made map stays behind
        by_record_.erase(it);
        throw;
      }
      entries_ += it->second.size();
    }
    return &it->second;
  }
  // An entry named `name` appended at position `at` to the list of `record`.
  void appended(std::uint32_t record, std::uint32_t name, std::uint32_t at, const NameTable& names) {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return;
    entries_ += it->second.emplace(names.canonical(name), at).second;
  }
  // The entry at `at` removed from the list of `entries` (as it was before the removal):
  // the ones behind it move up one place, as they do in the list, and a later entry of the
  // same text becomes the first of it.
  void removed(std::uint32_t record, std::span<const AttributeRecord> entries, std::uint32_t at,
               const NameTable& names) {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return;
    AttributePositionMap& map = it->second;
    const std::uint32_t text = names.canonical(entries[at].name);
    bool taken = false;  // whether the removed entry was the first of its text
    if (const auto f = map.find(text); f != map.end() && f->second == at) {
      map.erase(f);
      --entries_;
      taken = true;
    }
    for (std::uint32_t i = at + 1; i < entries.size(); ++i) {
      const std::uint32_t t = names.canonical(entries[i].name);
      const auto f = map.find(t);
      if (f != map.end() && f->second == i) {
        --f->second;
      } else if (taken && t == text) {
        map.emplace(t, i - 1);
        ++entries_;
        taken = false;
      }
    }
  }
  [[nodiscard]] std::size_t memory_estimate() const { return by_record_.size() * 64 + entries_ * 32; }

 private:
  std::unordered_map<std::uint32_t, AttributePositionMap> by_record_;
  std::size_t entries_ = 0;
};

// The position of the first entry with the text of `name` in a list, by its map when it
// has one.
inline std::optional<std::uint32_t> position_in(std::span<const AttributeRecord> entries,
                                                const AttributePositionMap* positions, const NameTable& names,
                                                std::uint32_t name) {
  const std::uint32_t text = names.canonical(name);
  if (positions) {
    const auto it = positions->find(text);
    if (it == positions->end()) return std::nullopt;
    return it->second;
  }
  for (std::uint32_t i = 0; i < entries.size(); ++i)
    if (names.canonical(entries[i].name) == text) return i;
  return std::nullopt;
}

}  // namespace nc
