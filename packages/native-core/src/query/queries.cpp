#include "query/queries.h"

#include <algorithm>

#include "node/result.h"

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
  return found->second;
}

// Whether `node` lies strictly below `root` (both valid): a walk up its parent links.
bool is_descendant(const DocumentStore& store, NodeId node, NodeId root) {
  for (std::uint32_t p = store.slot(node).parent; p != no_slot; p = store.slot(p).parent)
    if (p == root.index) return true;
  return false;
}

SelectorResult<std::vector<NodeId>> indexed_matches(const DocumentStore& store, NodeId root, const IndexedPath& path,
                                                    const ParsedSelector& selector) {
  return indexed_selector_matches_in_document_order(store, root, candidates_for(store, path),
                                                    selector.selectors[0][0].selector);
}

SelectorResult<std::optional<NodeId>> first_match(const DocumentStore& store, NodeId root,
                                                  const ParsedSelector& selector, const IndexedPath& path) {
  if (path.index != IndexedPath::Index::None) {
    const std::vector<NodeId> matches = NC_TRY(indexed_matches(store, root, path, selector));
    if (matches.empty()) return std::nullopt;
    return matches.front();
  }
  const MatchContext context{root};
  std::optional<NodeId> found;
  const auto walked = visit_descendants_until(store, root, [&](NodeId id) {
    if (!matches_any_complex(store, id, selector, context)) return Visit::Continue;
    found = id;
    return Visit::Stop;
  });
  if (!walked) return store_failure(walked.error());
  return found;
}

SelectorResult<std::vector<NodeId>> all_matches(const DocumentStore& store, NodeId root,
                                                const ParsedSelector& selector, const IndexedPath& path) {
  if (path.index != IndexedPath::Index::None) return indexed_matches(store, root, path, selector);
  const MatchContext context{root};
  std::vector<NodeId> out;
  StoreResult<void> walked;
  if (selector.selectors.size() == 1) {
    const ComplexSelector& complex = selector.selectors[0];
    const std::size_t last = complex.size() - 1;
    walked = visit_descendants(store, root, [&](NodeId id) {
      if (matches_selector_chain_at(store, id, complex, last, context)) out.push_back(id);
    });
  } else {
    // A set of appended nodes; a bit per slot is the cheapest set here.
    std::vector<bool> appended;
    walked = visit_descendants(store, root, [&](NodeId id) {
      if (!matches_any_complex(store, id, selector, context)) return;
      if (appended.empty()) appended.resize(store.slot_count());
      if (appended[id.index]) return;
      appended[id.index] = true;
      out.push_back(id);
    });
  }
  if (!walked) return store_failure(walked.error());
  return out;
}

}  // namespace

std::optional<std::span<const NodeId>> indexed_candidate_slice(const DocumentStore& store,
                                                               const SimpleSelector& selector) {
  const IndexedPath path = indexed_path_for(selector);
  if (path.index == IndexedPath::Index::None) return std::nullopt;
  return candidates_for(store, path);
}

SelectorResult<std::vector<NodeId>> indexed_selector_matches_in_document_order(const DocumentStore& store,
                                                                               NodeId root,
                                                                               std::span<const NodeId> candidates,
                                                                               const SimpleSelector& selector) {
  std::vector<NodeId> kept;
  if (candidates.empty()) return kept;  // without looking at the root
  const MatchContext context{root};
  for (const NodeId candidate : candidates) {
    if (!store.is_valid(candidate)) return store_failure(StoreError::invalid_node(candidate));
    if (!store.is_valid(root)) return store_failure(StoreError::invalid_node(root));
    if (is_descendant(store, candidate, root) && matches_simple_selector(store, candidate, selector, context))
      kept.push_back(candidate);
  }
  if (const auto sorted = store.sort_nodes_in_document_order(root, kept); !sorted) return store_failure(sorted.error());
  // An index list may name a node twice (an element carrying both "id" and
  // "ID" with one value); sorting put the repeats side by side.
  kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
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
  for (std::uint32_t n = node.index; n != no_slot; n = store.slot(n).parent) {
    const NodeId id = id_at(n);
    if (store.slot(n).kind == NodeKind::Element && matches_any_complex(store, id, selector, context)) return id;
  }
  return std::nullopt;
}

bool has_descendant_matching(const DocumentStore& store, NodeId element, const ParsedSelector& selector) {
  // The same answer as a first-match query below the element (an error counts
  // as no match). A short index list is checked directly, an empty one at once;
  // otherwise walking the element's subtree is cheaper than a long list.
  const IndexedPath path = indexed_path_for(selector);
  const MatchContext context{element};
  if (path.index != IndexedPath::Index::None) {
    const std::span<const NodeId> candidates = candidates_for(store, path);
    if (candidates.empty()) return false;
    if (candidates.size() <= 8) {
      const SimpleSelector& s = selector.selectors[0][0].selector;
      for (const NodeId c : candidates)
        if (store.is_valid(c) && is_descendant(store, c, element) && matches_simple_selector(store, c, s, context))
          return true;
      return false;
    }
  }
  bool found = false;
  const auto walked = visit_descendants_until(store, element, [&](NodeId id) {
    found = matches_any_complex(store, id, selector, context);
    return found ? Visit::Stop : Visit::Continue;
  });
  return walked && found;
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
