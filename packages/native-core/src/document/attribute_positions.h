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
        for (std::uint32_t i = 0; i < entries.size(); ++i) it->second.add(names.canonical(entries[i].name), i);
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
    entries_ += it->second.add(names.canonical(name), at);
  }
  // The entry at `at` removed from the list of `entries` (as it was before the removal):
  // the ones behind it move up one place, as they do in the list, and a later entry of the
  // same text becomes the first of it. The side with fewer entries is the one rewritten,
  // so that removals from either end cost the same whatever the list's length.
  void removed(std::uint32_t record, std::span<const AttributeRecord> entries, std::uint32_t at,
               const NameTable& names) {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return;
    AttributePositionMap& map = it->second;
    auto entry_of = [&](std::uint32_t i) -> AttributePositionMap::Entry& {
      return map.by_text_.find(names.canonical(entries[i].name))->second;
    };
    const auto n = static_cast<std::uint32_t>(entries.size());
    const std::uint32_t text = names.canonical(entries[at].name);
    const auto self = map.by_text_.find(text);
    const bool was_first = self->second.stored - map.shift_ == at;
    if (at < n - 1 - at) {
      // Every position drops by one through the shift; the entries in front keep theirs.
      // Back to front, so that a raised position is never met again as a later entry's.
      for (std::uint32_t i = at; i-- > 0;) {
        AttributePositionMap::Entry& e = entry_of(i);
        if (e.stored - map.shift_ == i) ++e.stored;
      }
      ++map.shift_;
    } else {
      for (std::uint32_t i = at + 1; i < n; ++i) {
        AttributePositionMap::Entry& e = entry_of(i);
        if (e.stored - map.shift_ == i) --e.stored;
      }
    }
    if (--self->second.count == 0) {
      map.by_text_.erase(self);
      --entries_;
    } else if (was_first) {
      for (std::uint32_t i = at + 1; i < n; ++i) {
        if (names.canonical(entries[i].name) != text) continue;
        self->second.stored = i - 1 + map.shift_;
        break;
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
  if (positions) return positions->position(text);
  for (std::uint32_t i = 0; i < entries.size(); ++i)
    if (names.canonical(entries[i].name) == text) return i;
  return std::nullopt;
}

}  // namespace nc
