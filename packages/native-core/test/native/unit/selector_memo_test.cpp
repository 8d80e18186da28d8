// The per-query tables of the matcher against its plain walks: the same
// answers for every selector on random trees, whether the tables are there
// from the first step, turned on in the middle of a query, or never.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_store.h"
#include "query/matching.h"
#include "query/parser/selector_parser.h"
#include "query/queries.h"

namespace nc {
namespace {

// Random trees of a few names and classes, deep in places and wide in
// others, with text and comments between the elements.
DocumentStore random_tree(std::uint32_t seed, int elements) {
  // The standard fixes the sequence of mt19937, and plain remainders are used instead of
  // distributions, whose results may differ between libraries. A seed named in a failure message
  // therefore rebuilds the same tree.
  std::mt19937 rng(seed);
  DocumentStore store = DocumentStore::make();
  const char* names[] = {"a", "b", "c", "p"};
  std::vector<NodeId> open{store.body()};
  for (int i = 0; i < elements; ++i) {
    // Of 16 values, 0 to 2 close an element, 3 adds text, 4 a comment, and 8 to 15 open the new
    // element. Opening outweighs closing by 5 in 16, so 600 elements reach a depth of very roughly
    // 190.
    const unsigned roll = rng() % 16;
    // The body at the bottom of the stack is never popped, so there is always a parent to append
    // to.
    if (roll < 3 && open.size() > 1) open.pop_back();
    if (roll == 3) (void)store.append_child(open.back(), store.create_text("t"));
    if (roll == 4) (void)store.append_child(open.back(), store.create_comment("c"));
    const NodeId e = store.create_element(names[rng() % 4]);
    if (rng() % 3 == 0) (void)store.set_attribute(e, "class", rng() % 2 ? "x" : "x y");
    (void)store.append_child(open.back(), e);
    if (roll >= 8) open.push_back(e);  // deeper; otherwise the next one is a sibling
  }
  return store;
}

// Few names and classes on purpose of frequent matches, with descendant and sibling steps mixed so
// that one candidate has several ways to match. Each entry must parse, and its position is used to
// name it in failure messages.
const char* const selectors[] = {
    "a b",
    "a b c",
    "a ~ b",
    "a ~ b c",
    "a b ~ c",
    "a > b c",
    "a c ~ b > c",
    ".x a ~ .y",
    "* > * ~ *",
    "a + b ~ c",
    "b ~ a b ~ c",
    "body a a",
    "html p ~ p",
    ":not(a) b ~ .x",
    "a b, b ~ c, c",
    "p ~ *, a a",
    "a:nth-child(2n+1)",
    "b:nth-last-child(3n)",
    ":nth-child(odd of .x)",
    ":nth-last-child(2 of b)",
    "c:first-of-type",
    "a:last-of-type",
    "b:only-of-type",
    "a:nth-of-type(2)",
    "p:nth-last-of-type(2n)",
    "a:first-child ~ b:last-child",
    "a:has(~ b)",
    "b:has(+ a)",
    "a:has(~ .x) b",
    "a:has(b c)",
    "a:has(b ~ c) c",
    "b :has(:scope > a b)",
    "a:has(:scope b ~ c) b",
    "b:has(a b) ~ c a",
    ":nth-child(2 of :nth-child(odd)) ~ b",
    "a:not(:nth-of-type(3)) a",
    "*:has(.x)",
    "p:has(a:has(b))",
    "c:has(:not(a)) ~ b",
    "a:has(> b) a",
    ":not(:has(c)) > b",
    "p:has(b) > a:has(b) > *",
    "a:has(c) + b:has(c)",
};

// Runs the matcher directly, without the query functions and their cache, so that plain_steps can
// be chosen. The root is also what :scope refers to.
std::vector<NodeId> walk(const DocumentStore& store, NodeId root, const ParsedSelector& selector, Collect mode,
                         std::optional<std::int64_t> plain_steps) {
  std::vector<NodeId> out;
  collect_descendants_matching(store, root, selector, MatchContext{root}, mode, out, plain_steps);
  return out;
}

TEST(SelectorMemo, SameMatchesWithAndWithoutTables) {
  std::vector<ParsedSelector> parsed;
  for (const char* s : selectors) parsed.push_back(css::parse_selector_list(s).value());
  std::size_t matched = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const DocumentStore store = random_tree(seed, 600);
    const std::vector<NodeId> elements = store.document_order_by_filter(store.body(), 1).value();
    // The second root lies inside the tree, so it has ancestors that a selector's left part may
    // match, and :scope names an ordinary element.
    const NodeId roots[] = {store.document(), elements[elements.size() / 3]};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      for (const NodeId root : roots) {
        // With -1 the tables are never used; this result is what the other runs are measured
        // against.
        const std::vector<NodeId> plain = walk(store, root, parsed[i], Collect::All, -1);
        matched += plain.size();
        // 0: the tables from the first step; the others turn them on part way.
        for (const std::int64_t steps : {0, 5, 200}) {
          EXPECT_EQ(walk(store, root, parsed[i], Collect::All, steps), plain)
              << selectors[i] << " seed " << seed << " tables after " << steps;
          const std::vector<NodeId> first = walk(store, root, parsed[i], Collect::First, steps);
          // The first match must be the head of the full list. Taking min(1, size) keeps the
          // expected range empty when nothing matches.
          EXPECT_EQ(first, std::vector<NodeId>(plain.begin(), plain.begin() + std::min<std::size_t>(1, plain.size())))
              << selectors[i] << " seed " << seed;
        }
      }
    }
  }
  EXPECT_GT(matched, 10000u);  // the trees give the selectors something to find
}

// Expects a single i in the store and returns its bare index, which the caller needs to read the
// parent link from the slot.
std::uint32_t inner_most(const DocumentStore& store, SelectorCache& cache) {
  return query_selector(store, cache, store.document(), "i").value().value().index;
}

// Trees far too deep and too wide for per-candidate walks.
TEST(SelectorMemo, DeepAndWideQueriesStayLinear) {
  DocumentStore store = DocumentStore::make();
  SelectorCache cache;
  constexpr int depth = 200000;
  NodeId inner = store.create_element("i");
  for (int i = 0; i < depth; ++i) {
    const NodeId parent = store.create_element("div");
    ASSERT_TRUE(store.append_child(parent, inner));
    // After the loop inner is the outermost div, and the i is at the bottom of 200000 divs.
    inner = parent;
  }
  const NodeId list = store.create_element("ul");
  constexpr int width = 200000;
  // The children alternate, starting with b: each b has an odd position from the front and each li
  // an even one, 100000 of each.
  for (int i = 0; i < width; ++i) ASSERT_TRUE(store.append_child(list, store.create_element(i % 2 ? "li" : "b")));
  ASSERT_TRUE(store.append_child(store.body(), inner));
  ASSERT_TRUE(store.append_child(store.body(), list));
  const NodeId d = store.document();
  auto count = [&](std::string_view s) { return query_selector_all(store, cache, d, s).value().size(); };
  EXPECT_EQ(count("body div div i"), 1u);
  // Every div except the outermost has another div above it.
  EXPECT_EQ(count("html div div"), static_cast<std::size_t>(depth - 1));
  EXPECT_EQ(count("section div"), 0u);
  EXPECT_EQ(count("div:has(i)"), static_cast<std::size_t>(depth));  // each :has looks down the chain
  // The only element below a div that is not a div is the i at the very bottom, so every answer
  // depends on the end of the chain.
  EXPECT_EQ(count("div:has(:not(div))"), static_cast<std::size_t>(depth));
  EXPECT_EQ(count("p ~ li"), 0u);
  EXPECT_EQ(count("b ~ li"), static_cast<std::size_t>(width / 2));
  EXPECT_EQ(count("li:nth-of-type(2n)"), static_cast<std::size_t>(width / 4));
  // Counted from the end, the b elements are at 2, 4, up to 200000. 4n+2 takes 2, 6, 10 and so on,
  // every second one, which is 50000.
  EXPECT_EQ(count("b:nth-last-child(4n+2)"), static_cast<std::size_t>(width / 4));
  EXPECT_EQ(count(":nth-child(3 of li)"), 1u);
  // There is no p, so without remembered answers each b would look through all siblings after it.
  EXPECT_EQ(count("b:has(~ p)"), 0u);
  EXPECT_EQ(count("b:first-of-type, li:last-of-type"), 2u);
  const NodeId deepest_div = id_at(store.slot(inner_most(store, cache)).parent);
  EXPECT_EQ(closest(store, cache, deepest_div, "body > div div").value(), deepest_div);
  // Neither a section nor the ul is above the chain, since the ul is a sibling of the outermost
  // div. Every ancestor is tried and fails, and the result is empty, not an error.
  EXPECT_EQ(closest(store, cache, deepest_div, "section div, ul div").value(), std::nullopt);
  EXPECT_TRUE(matches_selector(store, cache, deepest_div, "html body div div").value());
}

}  // namespace
}  // namespace nc
