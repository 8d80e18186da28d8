// Navigation, containment, document-position comparison and document order.
// Links are slot indices into a store that never removes a slot, so a link read
// here always names a live node; only the ids a caller passes can fail
// validation. Every walk is a loop over links: depth costs time, never stack.
#include <algorithm>
#include <optional>
#include <vector>

#include "document/document_store.h"

namespace nc {

namespace {

// The DOM's NodeFilter whatToShow bit of each kind.
constexpr std::uint32_t what_to_show_bit(NodeKind kind) {
  switch (kind) {
    case NodeKind::Element: return 0x1;
    case NodeKind::Text: return 0x4;
    case NodeKind::Comment: return 0x80;
    case NodeKind::Document: return 0x100;
    case NodeKind::Doctype: return 0x200;
    case NodeKind::DocumentFragment: return 0x400;
  }
  return 0;
}

// DOM compareDocumentPosition bits.
constexpr std::int32_t disconnected = 1, preceding = 2, following = 4, contains_bit = 8, contained_by = 16,
                       implementation_specific = 32;

struct Links {
  const DocumentStore& store;
  std::uint32_t parent(std::uint32_t i) const { return store.slot(i).parent; }
  std::uint32_t next(std::uint32_t i) const { return store.slot(i).next_sibling; }
  std::uint32_t previous(std::uint32_t i) const { return store.slot(i).previous_sibling; }
  std::uint32_t first_child(std::uint32_t i) const { return store.slot(i).first_child; }

  // The root of `i`'s tree, and the steps up to it.
  struct Climb {
    std::uint32_t root;
    std::uint32_t depth;
  };
  Climb climb(std::uint32_t i) const {
    std::uint32_t depth = 0;
    for (std::uint32_t p = parent(i); p != no_slot; p = parent(p), ++depth) i = p;
    return {i, depth};
  }
  std::uint32_t lift(std::uint32_t i, std::uint32_t steps) const {
    for (; steps > 0; --steps) i = parent(i);
    return i;
  }

  // Whether `b` follows `a` in their parent's child chain. Walks both ways from
  // `a` at once for a few steps, which settles near siblings and the ends of a
  // chain; past those the store's sibling positions answer, so the cost is never
  // the chain's length per comparison.
  // Nodes that are not siblings give false, as a forward walk would.
  bool sibling_before(std::uint32_t a, std::uint32_t b) const {
    std::uint32_t back = a;
    std::uint32_t ahead = a;
    for (int steps = 0; steps < 64; ++steps) {
      ahead = next(ahead);
      if (ahead == b) return true;
      if (ahead == no_slot) return false;
      if (back != no_slot) {
        back = previous(back);
        if (back == b) return false;
      }
    }
    if (parent(a) == no_slot || parent(a) != parent(b)) {
      while ((ahead = next(ahead)) != no_slot)
        if (ahead == b) return true;
      return false;
    }
    return store.sibling_position_before(a, b);
  }

  // Whether `a` comes before `b` in document order, for two different nodes of
  // one tree whose depths below a common ancestor are `da` and `db`. Lifts the
  // deeper node to the other's depth, then both to their first common ancestor,
  // and orders the two children of that ancestor on its child chain.
  bool before(std::uint32_t a, std::uint32_t da, std::uint32_t b, std::uint32_t db) const {
    if (da > db) {
      a = lift(a, da - db);
      if (a == b) return false;  // b is an ancestor of a
    } else if (db > da) {
      b = lift(b, db - da);
      if (a == b) return true;  // a is an ancestor of b
    }
    while (parent(a) != parent(b)) {
      a = parent(a);
      b = parent(b);
    }
    return sibling_before(a, b);
  }

  // Steps from `i` up to the proper ancestor `ancestor`, or none when `i` does
  // not lie below it.
  std::optional<std::uint32_t> depth_below(std::uint32_t i, std::uint32_t ancestor) const {
    std::uint32_t d = 0;
    for (std::uint32_t p = parent(i); p != no_slot; p = parent(p)) {
      ++d;
      if (p == ancestor) return d;
    }
    return std::nullopt;
  }
};

// A map from slot index to a 32-bit value, `absent` when unset. Starts as an
// open-addressing hash table sized for the expected keys, so a short list in a
// large document costs nothing in proportion to the document, and turns into a
// dense array (one entry per slot) once the keys are a good share of the store,
// where the array is both smaller and faster. Small stores use the array at once.
class SlotTable {
 public:
  static constexpr std::uint32_t absent = no_slot;

  SlotTable(std::size_t slot_count, std::size_t expected_keys) : slot_count_(slot_count) {
    if (dense_is_better(expected_keys)) {
      dense_.assign(slot_count, absent);
      return;
    }
    std::size_t capacity = 64;
    while (capacity < expected_keys * 2) capacity *= 2;
    rehash(capacity);
  }

  [[nodiscard]] std::uint32_t find(std::uint32_t key) const {
    if (!dense_.empty()) return dense_[key];
    for (std::size_t i = home(key);; i = (i + 1) & mask_) {
      if (keys_[i] == key) return values_[i];
      if (keys_[i] == no_slot) return absent;
    }
  }

  void set(std::uint32_t key, std::uint32_t value) {
    if (!dense_.empty()) {
      dense_[key] = value;
      return;
    }
    if ((count_ + 1) * 2 > keys_.size()) {
      if (dense_is_better(count_ + 1)) {
        go_dense();
        dense_[key] = value;
        return;
      }
      rehash(keys_.size() * 2);
    }
    std::size_t i = home(key);
    while (keys_[i] != no_slot && keys_[i] != key) i = (i + 1) & mask_;
    if (keys_[i] == no_slot) ++count_;
    keys_[i] = key;
    values_[i] = value;
  }

  void erase(std::uint32_t key) {
    if (!dense_.empty()) {
      dense_[key] = absent;
      return;
    }
    std::size_t i = home(key);
    while (keys_[i] != key) {
      if (keys_[i] == no_slot) return;
      i = (i + 1) & mask_;
    }
    // Backward-shift deletion: pull later entries of the probe run into the
    // hole unless their home lies cyclically after the hole.
    for (std::size_t j = (i + 1) & mask_; keys_[j] != no_slot; j = (j + 1) & mask_) {
      const std::size_t k = home(keys_[j]);
      const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
      if (stays) continue;
      keys_[i] = keys_[j];
      values_[i] = values_[j];
      i = j;
    }
    keys_[i] = no_slot;
    --count_;
  }

 private:
  [[nodiscard]] bool dense_is_better(std::size_t keys) const { return slot_count_ <= 1024 || keys * 16 >= slot_count_; }
  void go_dense() {
    dense_.assign(slot_count_, absent);
    for (std::size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] != no_slot) dense_[keys_[i]] = values_[i];
    keys_ = {};
    values_ = {};
  }
  [[nodiscard]] std::size_t home(std::uint32_t key) const {
    return static_cast<std::size_t>((static_cast<std::uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void rehash(std::size_t capacity) {
    std::vector<std::uint32_t> old_keys = std::move(keys_), old_values = std::move(values_);
    keys_.assign(capacity, no_slot);
    values_.assign(capacity, absent);
    mask_ = capacity - 1;
    shift_ = 64;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    count_ = 0;
    for (std::size_t i = 0; i < old_keys.size(); ++i)
      if (old_keys[i] != no_slot) set(old_keys[i], old_values[i]);
  }

  std::size_t slot_count_;
  std::vector<std::uint32_t> dense_;
  std::vector<std::uint32_t> keys_, values_;
  std::size_t mask_ = 0;
  unsigned shift_ = 64;
  std::size_t count_ = 0;
};

// The root-first path from the scope root down to one node, moved from node to
// node as the pre-pass advances. Moving costs the steps from the new node up to
// the path plus the entries dropped, so along an ordered list every node is
// pushed about once: the per-pair path comparison becomes amortised O(1)
// instead of two full paths per pair. Positions live in a SlotTable that holds
// the path's nodes only, so it stays as small as the path is long.
class ScopePath {
 public:
  // The table starts small whatever the list's length: it holds one path.
  ScopePath(const DocumentStore& store, NodeId scope)
      : links_{store}, scope_(scope), position_(store.slot_count(), 32) {}

  // Makes the path end at `x`; HierarchyRequest when `x` lies outside the scope.
  [[nodiscard]] StoreResult<void> move_to(std::uint32_t x) {
    if (!path_.empty() && path_.back() == x) return {};
    const auto meet = meet_from(x);
    if (!meet) return std::unexpected(StoreError::hierarchy_request());
    adopt(*meet);
    return {};
  }

  // With the path ending at x: whether `y` (another node) comes after x in
  // document order; when it does, the path moves on to `y`. HierarchyRequest
  // when `y` lies outside the scope.
  [[nodiscard]] StoreResult<bool> advance_to(std::uint32_t y) {
    const auto meet = meet_from(y);
    if (!meet) return std::unexpected(StoreError::hierarchy_request());
    if (branch_.empty()) return false;  // y is on x's path: an ancestor of x
    bool after = true;                  // y lies below x
    if (*meet + 1 < path_.size()) after = links_.sibling_before(path_[*meet + 1], branch_.back());
    if (after) adopt(*meet);
    return after;
  }

 private:
  // Climbs from `i` to the nearest node on the path, leaving the nodes passed
  // (bottom first) in branch_; returns the meeting position, none outside the scope.
  std::optional<std::uint32_t> meet_from(std::uint32_t i) {
    branch_.clear();
    if (path_.empty()) {
      if (!links_.store.is_valid(scope_)) return std::nullopt;
      path_.push_back(scope_.index);
      position_.set(scope_.index, 0);
    }
    for (std::uint32_t v = i;;) {
      const std::uint32_t at = position_.find(v);
      if (at != SlotTable::absent) return at;
      branch_.push_back(v);
      v = links_.parent(v);
      if (v == no_slot) return std::nullopt;
    }
  }
  void adopt(std::uint32_t meet) {
    for (std::size_t k = meet + 1; k < path_.size(); ++k) position_.erase(path_[k]);
    path_.resize(meet + 1);
    for (auto it = branch_.rbegin(); it != branch_.rend(); ++it) {
      position_.set(*it, static_cast<std::uint32_t>(path_.size()));
      path_.push_back(*it);
    }
  }

  Links links_;
  NodeId scope_;
  SlotTable position_;
  std::vector<std::uint32_t> path_;
  std::vector<std::uint32_t> branch_;
};

// Pre-pass: whether every adjacent pair is already in document order, stopping
// at the first pair that is not. Siblings (and pairs of roots) are ordered by a
// walk of their chain without any scope test; other pairs need both nodes
// inside the scope, as their root-first paths would.
StoreResult<bool> list_in_order(const DocumentStore& store, NodeId scope, const std::vector<NodeId>& nodes) {
  const Links links{store};
  std::optional<ScopePath> path;
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
    const NodeId x = nodes[i], y = nodes[i + 1];
    if (x == y) continue;
    NC_TRY_VOID(store.validate(x));
    NC_TRY_VOID(store.validate(y));
    if (links.parent(x.index) == links.parent(y.index)) {
      if (!links.sibling_before(x.index, y.index)) return false;
      continue;
    }
    if (!path) path.emplace(store, scope);
    NC_TRY_VOID(path->move_to(x.index));
    if (!NC_TRY(path->advance_to(y.index))) return false;
  }
  return true;
}

// Errors of the full sort, as building every entry's root-first path in list
// order would report them: the first entry that is invalid or lies outside the
// scope. `placed(index)` says whether a valid entry was found inside.
template <typename Placed>
StoreResult<void> first_entry_error(const DocumentStore& store, const std::vector<NodeId>& nodes, Placed&& placed) {
  for (const NodeId n : nodes) {
    NC_TRY_VOID(store.validate(n));
    if (!placed(n.index)) return std::unexpected(StoreError::hierarchy_request());
  }
  return {};
}

// Full sort by one preorder walk of the scope subtree, ranking the entries as
// it meets them; stops once every distinct entry is met. For lists that are a
// good share of the store, or when the union of paths grows too large.
StoreResult<void> sort_by_subtree_walk(const DocumentStore& store, NodeId scope, std::vector<NodeId>& nodes) {
  constexpr std::uint32_t unmet = no_slot;
  std::vector<std::uint32_t> rank(store.slot_count(), 0);  // 0: not an entry
  std::uint32_t distinct = 0;
  for (const NodeId n : nodes)
    if (store.is_valid(n) && rank[n.index] == 0) {
      rank[n.index] = unmet;
      ++distinct;
    }
  std::uint32_t met = 0;
  if (store.is_valid(scope) && distinct > 0) {
    const Links links{store};
    const std::uint32_t root = scope.index;
    std::uint32_t current = root;
    while (true) {
      if (rank[current] == unmet && (rank[current] = ++met) == distinct) break;
      if (links.first_child(current) != no_slot) {
        current = links.first_child(current);
        continue;
      }
      while (current != root && links.next(current) == no_slot) current = links.parent(current);
      if (current == root) break;
      current = links.next(current);
    }
  }
  NC_TRY_VOID(first_entry_error(store, nodes, [&](std::uint32_t i) { return rank[i] != unmet; }));
  // Counting sort by rank: stable, so repeated ids keep their input order.
  std::vector<std::uint32_t> start(met + 2, 0);
  for (const NodeId n : nodes) ++start[rank[n.index] + 1];
  for (std::uint32_t r = 1; r < start.size(); ++r) start[r] += start[r - 1];
  std::vector<NodeId> sorted(nodes.size());
  for (const NodeId n : nodes) sorted[start[rank[n.index]]++] = n;
  nodes = std::move(sorted);
  return {};
}

// Full sort over the union of the entries' paths up to the scope: each entry
// climbs until it meets a node already seen (or the scope root), so shared
// ancestors are visited once; the union forms a small tree whose children are
// ordered by one walk of each branching node's child chain, and a preorder walk
// of that tree lists the entries. Gives up (false, list untouched) once the work
// passes `budget` steps, for the subtree walk to take over.
StoreResult<bool> sort_by_path_union(const DocumentStore& store, NodeId scope, std::vector<NodeId>& nodes,
                                     std::size_t budget) {
  const Links links{store};
  SlotTable unit(store.slot_count(), nodes.size() * 4);  // slot -> union node
  struct Unit {
    std::uint32_t slot;
    std::uint32_t parent;     // union node, no_slot for the scope root
    std::uint32_t count = 0;  // times the slot occurs in the list
    std::uint32_t first_child = no_slot, next_sibling = no_slot;
    std::uint32_t children = 0;
  };
  std::vector<Unit> units;
  std::vector<std::uint32_t> branch;
  std::size_t steps = 0;
  const auto add = [&](std::uint32_t slot, std::uint32_t parent) {
    const auto u = static_cast<std::uint32_t>(units.size());
    units.push_back(Unit{slot, parent});
    unit.set(slot, u);
    return u;
  };
  for (const NodeId n : nodes) {
    NC_TRY_VOID(store.validate(n));
    branch.clear();
    std::uint32_t attach = no_slot;
    for (std::uint32_t v = n.index;;) {
      if ((attach = unit.find(v)) != SlotTable::absent) break;
      if (v == scope.index && store.is_valid(scope)) {
        attach = add(v, no_slot);
        break;
      }
      branch.push_back(v);
      v = links.parent(v);
      if (v == no_slot) return std::unexpected(StoreError::hierarchy_request());
      if (++steps > budget) return false;
    }
    for (auto it = branch.rbegin(); it != branch.rend(); ++it) attach = add(*it, attach);
    ++units[attach].count;
  }
  // Order each union node's children along its child chain, then link them.
  for (std::uint32_t u = 1; u < units.size(); ++u) ++units[units[u].parent].children;
  for (std::uint32_t u = 0; u < units.size(); ++u) {
    Unit& p = units[u];
    if (p.children < 2) continue;  // a lone child is linked below, without a walk
    std::uint32_t found = 0, last = no_slot;
    for (std::uint32_t c = links.first_child(p.slot); found < p.children; c = links.next(c)) {
      if (++steps > budget) return false;
      const std::uint32_t cu = unit.find(c);
      if (cu == SlotTable::absent) continue;
      if (last == no_slot) p.first_child = cu;
      else units[last].next_sibling = cu;
      last = cu;
      ++found;
    }
  }
  for (std::uint32_t u = 1; u < units.size(); ++u) {
    Unit& p = units[units[u].parent];
    if (p.children == 1) p.first_child = u;
  }
  // Preorder of the union tree: a node's entries, then its children in order.
  std::vector<NodeId> sorted;
  sorted.reserve(nodes.size());
  std::uint32_t current = 0;
  while (true) {
    for (std::uint32_t k = 0; k < units[current].count; ++k) sorted.push_back(id_at(units[current].slot));
    if (units[current].first_child != no_slot) {
      current = units[current].first_child;
      continue;
    }
    while (current != 0 && units[current].next_sibling == no_slot) current = units[current].parent;
    if (current == 0) break;
    current = units[current].next_sibling;
  }
  nodes = std::move(sorted);
  return true;
}

}  // namespace

// --- navigation ----------------------------------------------------------------------

StoreResult<std::vector<NodeId>> DocumentStore::children(NodeId node) const {
  NC_TRY_VOID(validate(node));
  std::vector<NodeId> out;
  for (std::uint32_t c = slots_[node.index].first_child; c != no_slot; c = slots_[c].next_sibling)
    out.push_back(id_at(c));
  return out;
}

StoreResult<std::vector<NodeId>> DocumentStore::element_children(NodeId node) const {
  NC_TRY_VOID(validate(node));
  std::vector<NodeId> out;
  for (std::uint32_t c = slots_[node.index].first_child; c != no_slot; c = slots_[c].next_sibling)
    if (slots_[c].kind == NodeKind::Element) out.push_back(id_at(c));
  return out;
}

namespace {
// First element met from `start` along `step` links (start included).
template <std::uint32_t NodeSlot::*Step>
std::optional<NodeId> first_element_along(const DocumentStore& store, std::uint32_t start) {
  for (std::uint32_t c = start; c != no_slot; c = store.slot(c).*Step)
    if (store.slot(c).kind == NodeKind::Element) return id_at(c);
  return std::nullopt;
}
}  // namespace

StoreResult<std::optional<NodeId>> DocumentStore::first_element_child(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return first_element_along<&NodeSlot::next_sibling>(*this, slots_[node.index].first_child);
}

StoreResult<std::optional<NodeId>> DocumentStore::last_element_child(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return first_element_along<&NodeSlot::previous_sibling>(*this, slots_[node.index].last_child);
}

StoreResult<std::optional<NodeId>> DocumentStore::next_element_sibling(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return first_element_along<&NodeSlot::next_sibling>(*this, slots_[node.index].next_sibling);
}

StoreResult<std::optional<NodeId>> DocumentStore::previous_element_sibling(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return first_element_along<&NodeSlot::previous_sibling>(*this, slots_[node.index].previous_sibling);
}

StoreResult<std::uint32_t> DocumentStore::child_element_count(NodeId node) const {
  NC_TRY_VOID(validate(node));
  std::uint32_t count = 0;
  for (std::uint32_t c = slots_[node.index].first_child; c != no_slot; c = slots_[c].next_sibling)
    count += slots_[c].kind == NodeKind::Element;
  return count;
}

// --- containment and position --------------------------------------------------------

StoreResult<bool> DocumentStore::contains(NodeId node, NodeId other) const {
  if (node == other) {
    NC_TRY_VOID(validate(node));
    return true;
  }
  NC_TRY_VOID(validate(other));
  NC_TRY_VOID(validate(node));
  for (std::uint32_t p = slots_[other.index].parent; p != no_slot; p = slots_[p].parent)
    if (id_at(p) == node) return true;
  return false;
}

StoreResult<bool> DocumentStore::is_connected(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return id_at(Links{*this}.climb(node.index).root) == document_;
}

StoreResult<std::int32_t> DocumentStore::compare_document_position(NodeId node, NodeId other) const {
  NC_TRY_VOID(validate(node));
  NC_TRY_VOID(validate(other));
  if (node == other) return 0;
  const Links links{*this};
  // One climb per node gives both its root and its depth; the containment and
  // order tests work from the depths instead of walking to the root again.
  const auto [node_root, dn] = links.climb(node.index);
  const auto [other_root, dother] = links.climb(other.index);
  if (node_root != other_root) return disconnected | following | implementation_specific;
  if (dother > dn && links.lift(other.index, dother - dn) == node.index) return contained_by | following;
  if (dn > dother && links.lift(node.index, dn - dother) == other.index) return contains_bit | preceding;
  return links.before(node.index, dn, other.index, dother) ? following : preceding;
}

bool DocumentStore::sibling_position_before(std::uint32_t a, std::uint32_t b) const {
  SiblingPositions& cache = sibling_positions_;
  const std::uint32_t parent = slots_[a].parent;
  if (cache.parent != parent || cache.at != links_changed_) {
    if (cache.position.size() < slots_.size()) cache.position.resize(slots_.size());
    std::uint32_t at = 0;
    for (std::uint32_t c = slots_[parent].first_child; c != no_slot; c = slots_[c].next_sibling)
      cache.position[c] = at++;
    cache.parent = parent;
    cache.at = links_changed_;
  }
  return cache.position[a] < cache.position[b];
}

StoreResult<std::vector<NodeId>> DocumentStore::ancestor_path(NodeId node) const {
  NC_TRY_VOID(validate(node));
  std::vector<NodeId> out;
  for (std::uint32_t i = node.index; i != no_slot; i = slots_[i].parent) out.push_back(id_at(i));
  return out;
}

// --- document order --------------------------------------------------------------------

// Preorder by links rather than an explicit stack: down to the first child, else
// to the next sibling of the nearest ancestor that has one, stopping at the root.
// Same order as popping a stack of children pushed last to first.
StoreResult<std::vector<NodeId>> DocumentStore::document_order(NodeId root) const {
  return document_order_by_filter(root, ~std::uint32_t{0});
}

StoreResult<std::vector<NodeId>> DocumentStore::document_order_by_filter(NodeId root,
                                                                         std::uint32_t what_to_show) const {
  NC_TRY_VOID(validate(root));
  std::vector<NodeId> out{root};
  walk_descendants(root.index, [&](std::uint32_t current) {
    if (what_to_show & what_to_show_bit(slots_[current].kind)) out.push_back(id_at(current));
    return false;
  });
  return out;
}

// The candidate a preorder walk of `start`'s subtree would meet first, found
// without the walk: each candidate climbs to `start` (which tells whether it is
// inside and at what depth), and two inside candidates are ordered by their
// first common ancestor. A candidate that is no valid node is never met.
StoreResult<std::optional<NodeId>> DocumentStore::first_in_document_order(NodeId start, NodeId a, NodeId b) const {
  if (start == a || start == b) return start;
  NC_TRY_VOID(validate(start));
  const Links links{*this};
  const auto da = is_valid(a) ? links.depth_below(a.index, start.index) : std::nullopt;
  const auto db = is_valid(b) ? links.depth_below(b.index, start.index) : std::nullopt;
  if (!da && !db) return std::optional<NodeId>();
  if (!db || a == b) return a;
  if (!da) return b;
  return links.before(a.index, *da, b.index, *db) ? a : b;
}

// Index hits usually arrive in document order already, so the pre-pass checks
// the list pair by pair at amortised O(1) per pair and leaves it alone. An
// unordered list is placed as a whole: by the union of the entries' paths when
// that stays small, else by one walk of the scope subtree. Both replace the
// comparison sort of root-first paths, whose cost is entries x depth per pass;
// the order, the stability for repeated ids and the errors are the same.
StoreResult<void> DocumentStore::sort_nodes_in_document_order(NodeId scope, std::vector<NodeId>& nodes) const {
  if (nodes.size() < 2) return {};
  if (NC_TRY(list_in_order(*this, scope, nodes))) return {};
  const std::size_t n = slots_.size();
  if (n > 1024 && nodes.size() * 16 < n) {
    if (NC_TRY(sort_by_path_union(*this, scope, nodes, n / 8))) return {};
  }
  return sort_by_subtree_walk(*this, scope, nodes);
}

}  // namespace nc
