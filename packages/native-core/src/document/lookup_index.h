// lookup_index.h: the id, class and tag indexes of a store, a hash map from an owned key
// to the list of elements entered under it.
// A list keeps its entries in the order they were entered. Removing a node removes its
// first entry only (an element carrying `id` and `ID` of one value holds two). A short
// list is searched and closed up at once; in a long one, where that search would make
// removing many of its elements quadratic, a removal is counted per node and applied by
// the next read of the list, which walks it anyway, or once the removed entries outnumber
// the rest. Reads see the list as if every removal had been made in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "node/node_id.h"

namespace nc {

class IndexList {
 public:
  void push(NodeId node) {
    if (counts_) {
      // Room first, so that the count and the entry are made together or not at all.
      if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() * 2 + 1);
      ++(*counts_)[key(node)].present;
    }
    entries_.push_back(node);
  }
  // Takes out the first entry of `node`; false when the list holds none.
  bool remove(NodeId node);
  [[nodiscard]] bool empty() const { return entries_.size() == removed_; }
  [[nodiscard]] std::size_t size() const { return entries_.size() - removed_; }
  [[nodiscard]] std::size_t capacity() const { return entries_.capacity(); }
  // The entries in order; valid until the list next changes.
  [[nodiscard]] std::span<const NodeId> view() const {
    settle();
    return entries_;
  }
  [[nodiscard]] const NodeId* begin() const { return view().data(); }
  [[nodiscard]] const NodeId* end() const {
    const std::span<const NodeId> entries = view();
    return entries.data() + entries.size();
  }

 private:
  // Lists up to this length are closed up on each removal.
  static constexpr std::size_t counted_from = 32;
  struct Count {
    std::uint32_t present = 0;  // entries of the node in entries_
    std::uint32_t removed = 0;  // of those, how many (from the front) are taken out
  };
  static std::uint64_t key(NodeId node) { return (std::uint64_t{node.generation} << 32) | node.index; }
  // Applies the counted removals: each node's first `removed` entries go.
  void settle() const;

  // mutable: a read applies the removals it finds pending, which changes nothing it shows.
  mutable std::vector<NodeId> entries_;
  mutable std::unique_ptr<std::unordered_map<std::uint64_t, Count>> counts_;  // from the first removal in a long list
  mutable std::size_t removed_ = 0;                                          // entries taken out, not yet applied
};

// Hash map from an owned key to a list of nodes, looked up by string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using LookupIndex = std::unordered_map<std::string, IndexList, StringHash, std::equal_to<>>;

inline bool IndexList::remove(NodeId node) {
  if (!counts_) {
    if (entries_.size() < counted_from) {
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (*it != node) continue;
        entries_.erase(it);
        return true;
      }
      return false;
    }
    auto counts = std::make_unique<std::unordered_map<std::uint64_t, Count>>();
    counts->reserve(entries_.size());
    for (NodeId n : entries_) ++(*counts)[key(n)].present;
    counts_ = std::move(counts);
  }
  const auto it = counts_->find(key(node));
  if (it == counts_->end() || it->second.removed == it->second.present) return false;
  ++it->second.removed;
  ++removed_;
  // Bounded work per removal: the list is rewritten once half of it is gone.
  if (removed_ * 2 > entries_.size()) settle();
  return true;
}

inline void IndexList::settle() const {
  if (removed_ == 0) return;
  std::size_t kept = 0;
  for (NodeId n : entries_) {
    const auto it = counts_->find(key(n));
    Count& c = it->second;
    if (c.removed > 0) {
      --c.removed;
      --c.present;
      if (c.present == 0) counts_->erase(it);
      continue;
    }
    entries_[kept++] = n;
  }
  entries_.resize(kept);
  removed_ = 0;
}

}  // namespace nc
