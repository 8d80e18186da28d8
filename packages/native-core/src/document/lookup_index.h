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
    if (removals_) {
      // Room first, so that the count and the entry are made together or not at all.
      if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() * 2 + 1);
      ++removals_->by_node[key(node)].present;
    }
    entries_.push_back(node);
  }
  // Takes out the first entry of `node`; false when the list holds none.
  bool remove(NodeId node);
  [[nodiscard]] bool empty() const { return size() == 0; }
  [[nodiscard]] std::size_t size() const { return entries_.size() - (removals_ ? removals_->pending : 0); }
  [[nodiscard]] std::size_t capacity() const { return entries_.capacity(); }
  // Room for `n` entries beyond the room there is (aliases of one name share a list).
  void reserve_more(std::size_t n) { entries_.reserve(entries_.capacity() + n); }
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
  struct Removals {
    std::unordered_map<std::uint64_t, Count> by_node;
    std::size_t pending = 0;  // entries taken out, not yet applied
  };
  static std::uint64_t key(NodeId node) { return (std::uint64_t{node.generation} << 32) | node.index; }
  // Applies the counted removals: each node's first `removed` entries go.
  void settle() const;

  // mutable: a read applies the removals it finds pending, which changes nothing it shows.
  mutable std::vector<NodeId> entries_;
  mutable std::unique_ptr<Removals> removals_;  // from the first removal in a long list
};

// Hash map from an owned key to a list of nodes, looked up by string_view.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using LookupIndex = std::unordered_map<std::string, IndexList, StringHash, std::equal_to<>>;

inline bool IndexList::remove(NodeId node) {
  if (!removals_) {
    if (entries_.size() < counted_from) {
      for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (*it != node) continue;
        entries_.erase(it);
        return true;
      }
      return false;
    }
    auto removals = std::make_unique<Removals>();
    removals->by_node.reserve(entries_.size());
    for (NodeId n : entries_) ++removals->by_node[key(n)].present;
    removals_ = std::move(removals);
  }
  const auto it = removals_->by_node.find(key(node));
  if (it == removals_->by_node.end() || it->second.removed == it->second.present) return false;
  ++it->second.removed;
  // Bounded work per removal: the list is rewritten once half of it is gone.
  if (++removals_->pending * 2 > entries_.size()) settle();
  return true;
}

inline void IndexList::settle() const {
  if (!removals_ || removals_->pending == 0) return;
  std::size_t kept = 0;
  for (NodeId n : entries_) {
    const auto it = removals_->by_node.find(key(n));
    Count& c = it->second;
    if (c.removed > 0) {
      --c.removed;
      if (--c.present == 0) removals_->by_node.erase(it);
      continue;
    }
    entries_[kept++] = n;
  }
  entries_.resize(kept);
  removals_->pending = 0;
}

}  // namespace nc
