// queries.h: querySelector, querySelectorAll, matchesSelector and closest.
// Each call borrows the document's selector cache, takes the parsed selector
// from it (parsing and storing the text on a miss, so selector errors come
// before any problem with the node), then walks the tree, or, for a selector
// of one compound with an id, tag or class, filters that index list in place.
// Walks follow links in a loop (preorder, root excluded, template contents not
// entered), so tree depth never deepens the native stack.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "document/document_store.h"
#include "query/matching.h"
#include "query/selector.h"
#include "query/selector_cache.h"
#include "query/selector_error.h"

namespace nc {

// --- the four methods ---------------------------------------------------------------
[[nodiscard]] SelectorResult<std::optional<NodeId>> query_selector(const DocumentStore& store, SelectorCache& cache,
                                                                   NodeId root, std::string_view text);
[[nodiscard]] SelectorResult<std::vector<NodeId>> query_selector_all(const DocumentStore& store, SelectorCache& cache,
                                                                     NodeId root, std::string_view text);
[[nodiscard]] SelectorResult<bool> matches_selector(const DocumentStore& store, SelectorCache& cache, NodeId node,
                                                    std::string_view text);
[[nodiscard]] SelectorResult<std::optional<NodeId>> closest(const DocumentStore& store, SelectorCache& cache,
                                                            NodeId node, std::string_view text);

// --- the same on a parsed selector ----------------------------------------------------
[[nodiscard]] SelectorResult<std::optional<NodeId>> query_selector_with_parsed(const DocumentStore& store, NodeId root,
                                                                               const ParsedSelector& selector);
[[nodiscard]] SelectorResult<std::vector<NodeId>> query_selector_all_with_parsed(const DocumentStore& store,
                                                                                 NodeId root,
                                                                                 const ParsedSelector& selector);
[[nodiscard]] bool matches_selector_with_parsed(const DocumentStore& store, NodeId node,
                                                const ParsedSelector& selector);
[[nodiscard]] SelectorResult<std::optional<NodeId>> closest_with_parsed(const DocumentStore& store, NodeId node,
                                                                        const ParsedSelector& selector);
// The :has condition: some descendant of `element` matches, ":scope" naming it.
// A query of its own, with its own tables (`plain_steps` as for Matcher); adds
// the nodes it looked at to `work`, for the tables of the query that asks.
[[nodiscard]] bool has_descendant_matching(const DocumentStore& store, NodeId element, const ParsedSelector& selector,
                                           std::optional<std::int64_t> plain_steps = std::nullopt,
                                           std::uint64_t* work = nullptr);

// --- index fast path -----------------------------------------------------------------
// The index list a one-step selector narrows to, read in place; none when the
// compound has no id, tag or class. A key the index lacks gives an empty list.
[[nodiscard]] std::optional<std::span<const NodeId>> indexed_candidate_slice(const DocumentStore& store,
                                                                             const SimpleSelector& selector);
// The candidates that lie below `root` and match, in document order, each once.
[[nodiscard]] SelectorResult<std::vector<NodeId>> indexed_selector_matches_in_document_order(
    const DocumentStore& store, NodeId root, std::span<const NodeId> candidates, const SimpleSelector& selector);

// --- descendant walks ------------------------------------------------------------------
enum class Visit : bool { Continue, Stop };

// Calls visit(NodeId) for every descendant of `root` in preorder until it
// returns Visit::Stop; InvalidNode for an invalid root.
template <typename Visitor>
[[nodiscard]] StoreResult<void> visit_descendants_until(const DocumentStore& store, NodeId root, Visitor&& visit) {
  NC_TRY_VOID(store.validate(root));
  store.walk_descendants(root.index, [&](std::uint32_t current) { return visit(id_at(current)) == Visit::Stop; });
  return {};
}

template <typename Visitor>
[[nodiscard]] StoreResult<void> visit_descendants(const DocumentStore& store, NodeId root, Visitor&& visit) {
  return visit_descendants_until(store, root, [&](NodeId id) {
    visit(id);
    return Visit::Continue;
  });
}

}  // namespace nc
