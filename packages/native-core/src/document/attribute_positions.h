// attribute_positions.h: name number -> position in an element's attribute list, for
// elements with many attributes. The list in the attribute table stays the one record of
// names, values and order; this only spares the search from first to last that would make
// n distinct names cost n^2 to add or look up. Kept per element record, built on the first
// lookup in a long list, kept in step with appends and removals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <unordered_map>

#include "node/attribute.h"

namespace nc {

class AttributePositions {
 public:
  // Lists shorter than this are searched directly.
  static constexpr std::uint32_t from_count = 16;

  // The positions of the list of element record `record`; none for a short list.
  const AttributePositionMap* of(std::uint32_t record, std::span<const AttributeRecord> entries) {
    if (entries.size() < from_count) return nullptr;
    auto [it, made] = by_record_.try_emplace(record);
    if (made) {
      it->second.reserve(entries.size());
      for (std::uint32_t i = 0; i < entries.size(); ++i) it->second.emplace(entries[i].name, i);
      entries_ += entries.size();
    }
    return &it->second;
  }
  // An entry appended at position `at` to the list of `record`.
  void appended(std::uint32_t record, std::uint32_t name, std::uint32_t at) {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return;
    it->second.emplace(name, at);
    ++entries_;
  }
  // The entry at `at` removed from the list of `entries` (as it was before the removal):
  // the ones behind it move up one place, as they do in the list.
  void removed(std::uint32_t record, std::span<const AttributeRecord> entries, std::uint32_t at) {
    const auto it = by_record_.find(record);
    if (it == by_record_.end()) return;
    it->second.erase(entries[at].name);
    --entries_;
    for (std::uint32_t i = at + 1; i < entries.size(); ++i) --it->second[entries[i].name];
  }
  [[nodiscard]] std::size_t memory_estimate() const { return by_record_.size() * 64 + entries_ * 32; }

 private:
  std::unordered_map<std::uint32_t, AttributePositionMap> by_record_;
  std::size_t entries_ = 0;
};

// The position of `name` in a list, by its map when it has one.
inline std::optional<std::uint32_t> position_in(std::span<const AttributeRecord> entries,
                                                const AttributePositionMap* positions, std::uint32_t name) {
  if (positions) {
    const auto it = positions->find(name);
    if (it == positions->end()) return std::nullopt;
    return it->second;
  }
  for (std::uint32_t i = 0; i < entries.size(); ++i)
    if (entries[i].name == name) return i;
  return std::nullopt;
}

}  // namespace nc
