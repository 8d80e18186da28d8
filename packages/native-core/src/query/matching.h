// matching.h: does a node satisfy a parsed selector?
// Reads the store only and reports no errors: an invalid node, or any node that
// is not an element, matches nothing except a lone ":scope" naming it. Complex
// selectors are matched right to left with loops and one frame per step, so
// neither tree depth nor chain length deepens the native stack; only selector
// nesting (:not, :is, :has, "of") recurses, and the parser bounds it. The
// functions here answer one question each; a query that asks many (a walk, an
// ancestor walk) keeps one Matcher (matcher.h) for all of them, so that its
// repeated work stays linear.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "document/document_store.h"
#include "query/selector.h"

namespace nc {

struct MatchContext {
  std::optional<NodeId> scope;  // the node ":scope" names
};

[[nodiscard]] bool matches_simple_selector(const DocumentStore& store, NodeId node, const SimpleSelector& selector,
                                           const MatchContext& context);
// Whether `node` matches steps 0..step of `complex`, with `node` at `step`.
[[nodiscard]] bool matches_selector_chain_at(const DocumentStore& store, NodeId node, const ComplexSelector& complex,
                                             std::size_t step, const MatchContext& context);
// Any complex selector of the list, tried in order, at its last step.
[[nodiscard]] bool matches_any_complex(const DocumentStore& store, NodeId node, const ParsedSelector& selector,
                                       const MatchContext& context);

// Plain steps a query may take, beyond one per slot, before it sets up the
// tables of matcher.h: enough that ordinary queries on ordinary pages never pay for them.
inline constexpr std::int64_t plain_steps_before_memo = 4096;

enum class Collect : std::uint8_t { First, All };
// The descendants of a valid `root` (preorder, root excluded, template contents
// not entered) that match `selector`, appended to `out`: each once, and only the
// first with Collect::First. One loop over the links for the whole walk.
// `plain_steps` as for Matcher: tests pass a small count to switch to the
// tables early, or a negative one to stay on the plain walks.
void collect_descendants_matching(const DocumentStore& store, NodeId root, const ParsedSelector& selector,
                                  const MatchContext& context, Collect mode, std::vector<NodeId>& out,
                                  std::optional<std::int64_t> plain_steps = std::nullopt);

[[nodiscard]] bool element_has_attribute(const DocumentStore& store, NodeId node, std::string_view name);

struct SiblingPosition {
  bool found = false;          // false without a parent
  std::uint64_t position = 0;  // 1-based
};
// Position among the parent's element children, counting only those that match
// `filter` when one is given.
[[nodiscard]] SiblingPosition element_sibling_position_matching(const DocumentStore& store, NodeId node,
                                                                const SimpleSelector* filter,
                                                                const MatchContext& context);
[[nodiscard]] SiblingPosition element_sibling_reverse_position_matching(const DocumentStore& store, NodeId node,
                                                                        const SimpleSelector* filter,
                                                                        const MatchContext& context);
[[nodiscard]] SiblingPosition element_type_position(const DocumentStore& store, NodeId node);
[[nodiscard]] SiblingPosition element_type_reverse_position(const DocumentStore& store, NodeId node);
[[nodiscard]] bool is_last_element_child(const DocumentStore& store, NodeId node);
[[nodiscard]] bool is_last_element_of_type(const DocumentStore& store, NodeId node);
// :has(+ X) and :has(~ X): the next element sibling, or any later one, matches X.
[[nodiscard]] bool matches_relative_has_selector(const DocumentStore& store, NodeId node, Combinator combinator,
                                                 const SimpleSelector& selector, const MatchContext& context);

// Whether a·n + b = position for some n >= 0, computed in 64 bits.
[[nodiscard]] constexpr bool nth_matches(NthPattern pattern, std::int64_t position) {
  const std::int64_t a = pattern.a, b = pattern.b;
  if (a == 0) return position == b;
  const std::int64_t diff = position - b;
  if (a > 0) return diff >= 0 && diff % a == 0;
  return diff <= 0 && (-diff) % (-a) == 0;
}

}  // namespace nc
