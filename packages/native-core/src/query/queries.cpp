#include "query/queries.h"

#include <algorithm>

#include "node/result.h"
#include "query/matcher.h"

namespace nc {

namespace {

std::unexpected<SelectorError> store_failure(StoreError error) {
  return std::unexpected(SelectorError::from_store(error));
}

std::span<const NodeId> candidates_for(const DocumentStore& store, const IndexedPath& path) {
  const LookupIndex& index = path.index == IndexedPath::Index::Id      ? store.id_index()
                             : path.index == IndexedPath::Index::Class ? store.class_index()
                                                                       : store.tag_index();
  const auto found = index.find(path.key);
  if (found == index.end()) return {};
  return found->second.view();
}

// "Is this candidate strictly below the root?" for a whole index list. Plain
// upward walks while they stay cheap; once they have cost about one step per
// slot (a very deep tree), a per-slot memo makes every later answer cost only
// the part of the path not yet seen, so the list costs O(slots) at worst.
class ContainmentTest {
 public:
  ContainmentTest(const DocumentStore& store, NodeId root)
      : store_(store), root_(root.index), budget_(static_cast<std::int64_t>(store.slot_count()) + 64) {}

  // `depth`, when given, is set to the number of steps from the node up to the root when
  // the plain walk found it below, and to unknown_depth otherwise.
  bool strictly_below(NodeId node, std::uint32_t* depth = nullptr) {
    if (depth) *depth = unknown_depth;
    const std::uint32_t parent = store_.slot(node).parent;
    if (parent == no_slot) return false;
    if (memo_.empty()) {
      std::uint32_t steps = 1;
      for (std::uint32_t p = parent; p != no_slot; p = store_.slot(p).parent, ++steps) {
        if (p == root_) {
          if (depth) *depth = steps;
          return true;
        }
        if (--budget_ < 0) break;
      }
      if (budget_ >= 0) return false;
      memo_.assign(store_.slot_count(), Unknown);
    }
    return inclusive_inside(parent);
  }
  static constexpr std::uint32_t unknown_depth = ~std::uint32_t{0};
  // What is left of the step budget, for the ordering pass to share.
  std::int64_t work_left() const { return memo_.empty() ? budget_ : 0; }

 private:
  enum : std::uint8_t { Unknown, Inside, Outside };
  bool inclusive_inside(std::uint32_t from) {
    path_.clear();
    std::uint8_t answer = Outside;
    for (std::uint32_t p = from; p != no_slot; p = store_.slot(p).parent) {
      if (p == root_) {
        answer = Inside;
        break;
      }
      if (memo_[p] != Unknown) {
        answer = memo_[p];
        break;
      }
      path_.push_back(p);
    }
    for (const std::uint32_t p : path_) memo_[p] = answer;
    return answer == Inside;
  }

  const DocumentStore& store_;
  std::uint32_t root_;
  std::int64_t budget_;
  std::vector<std::uint8_t> memo_;
  std::vector<std::uint32_t> path_;
};

std::uint32_t depth_of(const DocumentStore& store, std::uint32_t n, std::int64_t& budget) {
  std::uint32_t depth = 0;
  for (std::uint32_t p = store.slot(n).parent; p != no_slot; p = store.slot(p).parent) ++depth;
  budget -= depth;
  return depth;
}

// -1 when x precedes y in document order, 1 when it follows, 0 when equal or
// when the budget ran out (the caller then orders by a walk). Same tree assumed;
// dx and dy are the depths of x and y, from any one ancestor of both.
int compare_at_depths(const DocumentStore& store, std::uint32_t x, std::uint32_t dx, std::uint32_t y, std::uint32_t dy,
                      std::int64_t& budget) {
  if (x == y) return 0;
  std::uint32_t a = x, b = y;
  for (; dx > dy; --dx) a = store.slot(a).parent;
  for (; dy > dx; --dy) b = store.slot(b).parent;
  if (a == b) return x == a ? -1 : 1;  // one is an ancestor of the other
  while (store.slot(a).parent != store.slot(b).parent) {
    a = store.slot(a).parent;
    b = store.slot(b).parent;
    budget -= 2;
  }
  for (std::uint32_t s = store.slot(a).next_sibling; s != no_slot; s = store.slot(s).next_sibling) {
    if (s == b) return -1;
    if (--budget < 0) return 0;
  }
  return budget < 0 ? 0 : 1;
}

int compare_order(const DocumentStore& store, std::uint32_t x, std::uint32_t y, std::int64_t& budget) {
  if (x == y) return 0;
  const std::uint32_t dx = depth_of(store, x, budget), dy = depth_of(store, y, budget);
  return compare_at_depths(store, x, dx, y, dy, budget);
}

// Sorts nodes that all lie below `root` into document order and drops repeats
// (an index list may name a node twice, e.g. an element carrying both "id" and
// "ID" with one value). Index lists are usually in document order already, and
// one cheap comparison per pair confirms it. Otherwise a short list is sorted by
// comparisons and a long one, or one whose comparisons get expensive, is
// ordered by one preorder pass over the root's subtree. The result is the
// document-order sort with adjacent repeats removed, at O(slots) at worst.
// `depths`, when given, holds the depth of each node below the root (the containment
// test's walk counted them), which spares the first pass its walks up the tree.
void put_in_document_order(const DocumentStore& store, NodeId root, std::vector<NodeId>& nodes, std::int64_t budget,
                           const std::vector<std::uint32_t>* depths = nullptr) {
  if (nodes.size() <= 1) return;
  bool ordered = true;
  for (std::size_t i = 1; i < nodes.size() && budget >= 0; ++i) {
    const int c =
        depths ? compare_at_depths(store, nodes[i - 1].index, (*depths)[i - 1], nodes[i].index, (*depths)[i], budget)
               : compare_order(store, nodes[i - 1].index, nodes[i].index, budget);
    if (c > 0 || (c == 0 && nodes[i - 1] != nodes[i])) {
      ordered = false;
      break;
    }
  }
  if (ordered && budget >= 0) {
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return;
  }
  if (nodes.size() <= 32 && budget >= 0) {
    // Insertion sort: stable, and it can give up cleanly when the budget runs out.
    bool exhausted = false;
    for (std::size_t i = 1; i < nodes.size() && !exhausted; ++i) {
      for (std::size_t j = i; j > 0; --j) {
        const int c = compare_order(store, nodes[j - 1].index, nodes[j].index, budget);
        if (c == 0 && nodes[j - 1] != nodes[j]) {
          exhausted = true;
          break;
        }
        if (c <= 0) break;
        std::swap(nodes[j - 1], nodes[j]);
      }
    }
    if (!exhausted) {
      nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
      return;
    }
  }
  std::vector<bool> wanted(store.slot_count());
  for (const NodeId n : nodes) wanted[n.index] = true;
  nodes.clear();
  (void)visit_descendants_until(store, root, [&](NodeId id) {
    if (wanted[id.index]) {
      nodes.push_back(id);
      wanted[id.index] = false;
    }
    return Visit::Continue;
  });
}

// The shortest class list of a compound that also names a tag ("p.note"):
// the elements that match are on it as surely as on the tag list, which is
// usually far longer. None for other compounds.
std::optional<std::span<const NodeId>> shortest_class_list(const DocumentStore& store, const SimpleSelector& s) {
  auto list = [&](std::string_view token) { return candidates_for(store, {IndexedPath::Index::Class, token}); };
  if (s.shape == SimpleSelector::Shape::TypeAndClass) return list(s.class_name);
  if (s.shape != SimpleSelector::Shape::Compound || s.compound->id || !s.compound->tag || s.compound->classes.empty())
    return std::nullopt;
  std::span<const NodeId> best = list(s.compound->classes.front());
  for (const std::string& token : s.compound->classes) {
    const std::span<const NodeId> other = list(token);
    if (other.size() < best.size()) best = other;
  }
  return best;
}

// The index pass over the list `path` names, or over a shorter class list that
// gives the same matches. An empty list, and the checks of the first candidate
// and of the root, still go by the named list, so that errors stay the same.
SelectorResult<std::vector<NodeId>> indexed_matches(const DocumentStore& store, NodeId root, const IndexedPath& path,
                                                    const ParsedSelector& selector) {
  const SimpleSelector& s = selector.selectors[0][0].selector;
  std::span<const NodeId> candidates = candidates_for(store, path);
  if (path.index == IndexedPath::Index::Tag && !candidates.empty()) {
    if (const auto classes = shortest_class_list(store, s); classes && classes->size() < candidates.size()) {
      if (!store.is_valid(candidates[0])) return store_failure(StoreError::invalid_node(candidates[0]));
      if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
      candidates = *classes;
    }
  }
  return indexed_selector_matches_in_document_order(store, root, candidates, s);
}

// Whether a compound's class list is short enough that its index pass beats a walk.
bool short_class_list(const DocumentStore& store, const SimpleSelector& s) {
  const auto classes = shortest_class_list(store, s);
  return classes && classes->size() * 16 < store.slot_count();
}

// Every element is entered in the tag index once, so for a tag list a walk
// finds exactly the same nodes; it is the cheaper way once the list is long
// compared with the store (an index candidate costs an upward walk and an order
// check, a walked node one step). Id and class lists keep their own semantics.
bool walk_instead(const DocumentStore& store, const IndexedPath& path) {
  if (path.index != IndexedPath::Index::Tag) return false;
  return candidates_for(store, path).size() * 16 >= store.slot_count();
}

SelectorResult<std::vector<NodeId>> walk(const DocumentStore& store, NodeId root, const ParsedSelector& selector) {
  if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
  std::vector<NodeId> out;
  collect_descendants_matching(store, root, selector, MatchContext{root}, Collect::All, out);
  return out;
}

SelectorResult<std::optional<NodeId>> walk_to_first(const DocumentStore& store, NodeId root,
                                                    const ParsedSelector& selector) {
  if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
  const MatchContext context{root};
  return Matcher(store, context).first(root.index, selector);
}

// For a tag list, the first element of the walk is the first of the index pass
// (see walk_instead) and is mostly met within a few steps, while the index pass
// looks at every candidate. So walk first, and fall back on the index pass once
// the walk has cost a few steps per candidate. Invalid nodes fail as the index
// pass would have failed.
SelectorResult<std::optional<NodeId>> first_by_tag(const DocumentStore& store, NodeId root,
                                                   const ParsedSelector& selector, const IndexedPath& path) {
  const std::span<const NodeId> candidates = candidates_for(store, path);
  if (candidates.empty()) return std::nullopt;
  if (!store.is_valid(candidates[0])) return store_failure(StoreError::invalid_node(candidates[0]));
  if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
  if (short_class_list(store, selector.selectors[0][0].selector)) {
    const std::vector<NodeId> matches = NC_TRY(indexed_matches(store, root, path, selector));
    if (matches.empty()) return std::nullopt;
    return matches.front();
  }
  const MatchContext context{root};
  Matcher matcher(store, context);
  const SimpleSelector& s = selector.selectors[0][0].selector;
  std::size_t steps_left = candidates.size() * 8 + 32;
  std::optional<NodeId> hit;
  bool gave_up = false;
  store.walk_descendants(root.index, [&](std::uint32_t current) {
    if (store.slot(current).kind == NodeKind::Element && matcher.simple(current, s)) hit = id_at(current);
    gave_up = !hit && --steps_left == 0;
    return hit || gave_up;
  });
  if (!gave_up) return hit;
  const std::vector<NodeId> matches = NC_TRY(indexed_matches(store, root, path, selector));
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

SelectorResult<std::optional<NodeId>> first_match(const DocumentStore& store, NodeId root,
                                                  const ParsedSelector& selector, const IndexedPath& path) {
  if (path.index == IndexedPath::Index::None) return walk_to_first(store, root, selector);
  if (path.index == IndexedPath::Index::Tag) return first_by_tag(store, root, selector, path);
  const std::vector<NodeId> matches = NC_TRY(indexed_matches(store, root, path, selector));
  if (matches.empty()) return std::nullopt;
  return matches.front();
}

SelectorResult<std::vector<NodeId>> all_matches(const DocumentStore& store, NodeId root, const ParsedSelector& selector,
                                                const IndexedPath& path) {
  if (path.index != IndexedPath::Index::None &&
      (!walk_instead(store, path) || short_class_list(store, selector.selectors[0][0].selector)))
    return indexed_matches(store, root, path, selector);
  return walk(store, root, selector);
}

}  // namespace

std::optional<std::span<const NodeId>> indexed_candidate_slice(const DocumentStore& store,
                                                               const SimpleSelector& selector) {
  const IndexedPath path = indexed_path_for(selector);
  if (path.index == IndexedPath::Index::None) return std::nullopt;
  return candidates_for(store, path);
}

SelectorResult<std::vector<NodeId>> indexed_selector_matches_in_document_order(const DocumentStore& store, NodeId root,
                                                                               std::span<const NodeId> candidates,
                                                                               const SimpleSelector& selector) {
  std::vector<NodeId> kept;
  if (candidates.empty()) return kept;  // without looking at the root
  const MatchContext context{root};
  Matcher matcher(store, context);
  ContainmentTest inside(store, root);
  std::vector<std::uint32_t> depths;
  bool all_depths = true;
  for (const NodeId candidate : candidates) {
    if (!store.is_valid(candidate)) return store_failure(StoreError::invalid_node(candidate));
    if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
    std::uint32_t depth;
    if (inside.strictly_below(candidate, &depth) && matcher.simple(candidate.index, selector)) {
      kept.push_back(candidate);
      if (depth == ContainmentTest::unknown_depth) all_depths = false;
      else if (all_depths) depths.push_back(depth);
    }
  }
  put_in_document_order(store, root, kept, inside.work_left(), all_depths ? &depths : nullptr);
  return kept;
}

SelectorResult<std::optional<NodeId>> query_selector_with_parsed(const DocumentStore& store, NodeId root,
                                                                 const ParsedSelector& selector) {
  return first_match(store, root, selector, indexed_path_for(selector));
}

SelectorResult<std::vector<NodeId>> query_selector_all_with_parsed(const DocumentStore& store, NodeId root,
                                                                   const ParsedSelector& selector) {
  return all_matches(store, root, selector, indexed_path_for(selector));
}

bool matches_selector_with_parsed(const DocumentStore& store, NodeId node, const ParsedSelector& selector) {
  return matches_any_complex(store, node, selector, MatchContext{node});
}

SelectorResult<std::optional<NodeId>> closest_with_parsed(const DocumentStore& store, NodeId node,
                                                          const ParsedSelector& selector) {
  if (!store.is_valid(node)) return store_failure(StoreError::invalid_node(node));
  const MatchContext context{node};
  Matcher matcher(store, context);  // one for the whole walk: each ancestor repeats the last one's work
  for (std::uint32_t n = node.index; n != no_slot; n = store.slot(n).parent)
    if (store.slot(n).kind == NodeKind::Element && matcher.any_complex(n, selector)) return id_at(n);
  return std::nullopt;
}

namespace {

// ":scope > x", ":scope > x + y" and the like can only match children of the scope.
bool matches_children_only(const ParsedSelector& selector) {
  for (const ComplexSelector& complex : selector.selectors) {
    if (complex.size() < 2 || !is_lone_scope(complex[0].selector) || complex[1].combinator != Combinator::Child)
      return false;
    for (std::size_t i = 2; i < complex.size(); ++i)
      if (complex[i].combinator != Combinator::NextSibling && complex[i].combinator != Combinator::SubsequentSibling)
        return false;
  }
  return true;
}

}  // namespace

bool has_descendant_matching(const DocumentStore& store, NodeId element, const ParsedSelector& selector,
                             std::optional<std::int64_t> plain_steps, std::uint64_t* work) {
  // The same answer as a first-match query below the element (an error counts
  // as no match). A short index list is checked directly, an empty one at once;
  // otherwise walking the element's subtree is cheaper than a long list.
  std::uint64_t steps = 0;
  const auto done = [&](bool found) {
    if (work) *work += steps;
    return found;
  };
  const IndexedPath path = indexed_path_for(selector);
  const MatchContext context{element};
  if (path.index != IndexedPath::Index::None) {
    const std::span<const NodeId> candidates = candidates_for(store, path);
    if (candidates.empty()) return false;
    if (candidates.size() <= 8) {
      const SimpleSelector& s = selector.selectors[0][0].selector;
      for (const NodeId c : candidates) {
        if (!store.is_valid(c)) continue;
        bool below = false;
        for (std::uint32_t p = store.slot(c).parent; p != no_slot && !below; p = store.slot(p).parent, ++steps)
          below = p == element.index;
        if (below && matches_simple_selector(store, c, s, context)) return done(true);
      }
      return done(false);
    }
  }
  if (!store.is_valid(element)) return false;
  // A query of its own: its scope is the element, and so are its tables.
  Matcher matcher(store, context, plain_steps);
  if (matches_children_only(selector)) {
    for (std::uint32_t c = store.slot(element).first_child; c != no_slot; c = store.slot(c).next_sibling, ++steps)
      if (matcher.any_complex(c, selector)) return done(true);
    return done(false);
  }
  const bool found = matcher.first(element.index, selector).has_value();
  steps = matcher.scanned();
  return done(found);
}

SelectorResult<std::optional<NodeId>> query_selector(const DocumentStore& store, SelectorCache& cache, NodeId root,
                                                     std::string_view text) {
  SelectorCache::Borrow borrow(cache);
  const SelectorCache::Entry* entry = NC_TRY(borrow.entry_for(text));
  return first_match(store, root, entry->selector, entry->indexed);
}

SelectorResult<std::vector<NodeId>> query_selector_all(const DocumentStore& store, SelectorCache& cache, NodeId root,
                                                       std::string_view text) {
  SelectorCache::Borrow borrow(cache);
  const SelectorCache::Entry* entry = NC_TRY(borrow.entry_for(text));
  return all_matches(store, root, entry->selector, entry->indexed);
}

SelectorResult<bool> matches_selector(const DocumentStore& store, SelectorCache& cache, NodeId node,
                                      std::string_view text) {
  SelectorCache::Borrow borrow(cache);
  const SelectorCache::Entry* entry = NC_TRY(borrow.entry_for(text));
  return matches_selector_with_parsed(store, node, entry->selector);
}

SelectorResult<std::optional<NodeId>> closest(const DocumentStore& store, SelectorCache& cache, NodeId node,
                                              std::string_view text) {
  SelectorCache::Borrow borrow(cache);
  const SelectorCache::Entry* entry = NC_TRY(borrow.entry_for(text));
  return closest_with_parsed(store, node, entry->selector);
}

}  // namespace nc
