// Document order: the sort, first_in_document_order and compare_document_position
// against plain reference versions of the same rules (root-first paths compared
// with a stable sort, a preorder walk), on random forests with deep and wide
// parts, random scopes and lists that repeat, leave the scope or name no node.
// The sort takes different routes by list length and store size; every route
// must give the reference's order and the reference's first error.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "document/document_store.h"

namespace nc {
namespace {

using Nodes = std::vector<NodeId>;

std::uint32_t parent_of(const DocumentStore& s, NodeId n) { return s.slot(n).parent; }

// Root-first path from `scope` down to `node`, or none when `scope` is not on
// the node's ancestor path.
std::optional<Nodes> reference_path(const DocumentStore& s, NodeId scope, NodeId node) {
  // Only node.index is followed, so a dead handle would climb from whatever slot it names;
  // reference_sort validates each node before asking for its path. The scope is not validated but
  // compared as a whole handle, so {1, 2} matches no ancestor and gives no path.
  Nodes up;
  for (std::uint32_t i = node.index; i != no_slot; i = s.slot(i).parent) {
    up.push_back(id_at(i));
    if (id_at(i) == scope) {
      std::reverse(up.begin(), up.end());
      return up;
    }
  }
  return std::nullopt;
}

// One-way search along next_sibling, starting after `from`. False therefore covers a `to` that
// stands earlier, has another parent, or is `from` itself.
bool forward_sibling_walk_reaches(const DocumentStore& s, NodeId from, NodeId to) {
  for (std::uint32_t i = s.slot(from).next_sibling; i != no_slot; i = s.slot(i).next_sibling)
    if (id_at(i) == to) return true;
  return false;
}

// < 0: a first; > 0: b first; 0: the same node.
int reference_path_order(const DocumentStore& s, const Nodes& a, const Nodes& b) {
  // k ends at the first step where the paths part. Both start at the same scope, so k is at least
  // 1 and a[k] and b[k] are siblings. With scope body in SortCases, a is [body, a] and c is [body,
  // b, c]: k is 1 and the walk from a reaches b, so a comes first.
  std::size_t k = 0;
  while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
  // One path is a prefix of the other here, so the shorter one belongs to the ancestor and goes
  // first; equal lengths mean the same node.
  if (k == a.size() || k == b.size()) return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  return forward_sibling_walk_reaches(s, a[k], b[k]) ? -1 : 1;
}

// Works in two passes: neighbours are checked pair by pair, and only a pair in the wrong order
// leads to the full sort by paths. The split matters to the result, since it decides which entries
// are validated and which error comes first.
StoreResult<Nodes> reference_sort(const DocumentStore& s, NodeId scope, Nodes list) {
  // Fewer than two entries need no ordering and come back unchecked, even a handle that names no
  // node.
  if (list.size() < 2) return list;
  bool ordered = true;
  for (std::size_t i = 0; i + 1 < list.size() && ordered; ++i) {
    const NodeId x = list[i], y = list[i + 1];
    if (x == y) continue;
    NC_TRY_VOID(s.validate(x));
    NC_TRY_VOID(s.validate(y));
    const std::uint32_t px = parent_of(s, x), py = parent_of(s, y);
    // Nodes with the same parent are settled by sibling links without looking at the scope. Two
    // parentless nodes also land here; no sibling walk joins them, so ordered turns false and the
    // full sort decides, which is how {loose, doc} under scope loose ends in a hierarchy error.
    if ((px != no_slot && px == py) || (px == no_slot && py == no_slot)) {
      ordered = forward_sibling_walk_reaches(s, x, y);
      continue;
    }
    const auto path_x = reference_path(s, scope, x);
    if (!path_x) return std::unexpected(StoreError::hierarchy_request());
    const auto path_y = reference_path(s, scope, y);
    if (!path_y) return std::unexpected(StoreError::hierarchy_request());
    ordered = reference_path_order(s, *path_x, *path_y) < 0;
  }
  if (ordered) return list;
  std::vector<Nodes> paths;
  // Starts again from the first entry and covers the whole list, so the error is that of the
  // earliest bad entry: {b, a, missing, loose} reports missing as invalid, while {b, a, loose,
  // missing} gives the hierarchy error.
  for (const NodeId n : list) {
    NC_TRY_VOID(s.validate(n));
    auto path = reference_path(s, scope, n);
    if (!path) return std::unexpected(StoreError::hierarchy_request());
    paths.push_back(std::move(*path));
  }
  // Positions are sorted instead of nodes so that paths[i] keeps matching list[i]. For {b, a, b}
  // the order becomes 1, 0, 2 and the result a, b, b.
  std::vector<std::size_t> order(list.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return reference_path_order(s, paths[a], paths[b]) < 0; });
  Nodes sorted;
  for (const std::size_t i : order) sorted.push_back(list[i]);
  return sorted;
}

// The preorder walk itself.
StoreResult<std::optional<NodeId>> reference_first(const DocumentStore& s, NodeId start, NodeId a, NodeId b) {
  // The start is matched before anything is validated, so a dead start that equals a or b is
  // returned as a hit. After this only the start can fail: a and b are just compared with the
  // walk, and a dead one is not found.
  if (start == a || start == b) return start;
  const Nodes walk = NC_TRY(s.document_order(start));
  for (const NodeId n : walk)
    if (n == a || n == b) return n;
  return std::optional<NodeId>();
}

// The results are sums of the DOM position bits: 37 is disconnected 1, following 4 and
// implementation-specific 32; 20 is contained-by 16 plus following 4; 10 is contains 8 plus
// preceding 2. Containment must be tested before the final order, which alone would report a
// descendant as a plain 4.
StoreResult<std::int32_t> reference_compare(const DocumentStore& s, NodeId n, NodeId o) {
  NC_TRY_VOID(s.validate(n));
  NC_TRY_VOID(s.validate(o));
  if (n == o) return 0;
  const auto root = [&](NodeId x) {
    std::uint32_t i = x.index;
    while (s.slot(i).parent != no_slot) i = s.slot(i).parent;
    return id_at(i);
  };
  const auto inside = [&](NodeId outer, NodeId inner) {
    for (std::uint32_t i = s.slot(inner).parent; i != no_slot; i = s.slot(i).parent)
      if (id_at(i) == outer) return true;
    return false;
  };
  if (root(n) != root(o)) return 37;
  if (inside(n, o)) return 20;
  if (inside(o, n)) return 10;
  return *NC_TRY(reference_first(s, root(n), n, o)) == n ? 4 : 2;
}

// A forest of `size` nodes: the document's tree plus detached trees, with a
// deep chain and a wide run of siblings somewhere in it.
DocumentStore random_forest(std::mt19937& rng, std::size_t size) {
  DocumentStore s = DocumentStore::make();
  std::vector<NodeId> parents{s.body(), s.head(), s.document_element()};
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const std::size_t chain = size / 3 + pick(size / 3 + 1);
  const std::size_t wide = size / 4;
  NodeId chain_end = parents[pick(parents.size())];
  NodeId wide_parent = s.create_element("ul");
  if (pick(2)) (void)s.append_child(parents[pick(parents.size())], wide_parent);
  parents.push_back(wide_parent);
  // Each branch creates one node, so the slot count rises on each turn and the loop ends.
  while (s.slot_count() < size) {
    const std::size_t roll = pick(100);
    // The limits hold the chain and the wide run to the early part of the growth. Once both are
    // passed, a roll below 40 falls through to the detached-root branch, so later growth adds many
    // more separate trees.
    if (roll < 25 && chain > 0 && s.slot_count() < chain + 4) {
      const NodeId el = s.create_element("i");
      (void)s.append_child(chain_end, el);
      chain_end = el;
      parents.push_back(el);
    } else if (roll < 40 && s.slot_count() < chain + wide + 8) {
      const NodeId li = s.create_element("li");
      (void)s.append_child(wide_parent, li);
      parents.push_back(li);
    } else if (roll < 45) {
      parents.push_back(s.create_element("root"));  // a detached tree
    } else if (roll < 60) {
      (void)s.append_child(parents[pick(parents.size())], s.create_text("t"));
    } else {
      const NodeId el = s.create_element("e");
      (void)s.append_child(parents[pick(parents.size())], el);
      parents.push_back(el);
    }
  }
  return s;
}

std::string describe(const StoreResult<Nodes>& r) {
  if (!r) return to_message(r.error());
  std::string out;
  for (const NodeId n : *r) out += std::to_string(n.index) + (n.generation == 1 ? " " : "g ");
  return out;
}

// Of 1000 rolls, 3 give an index past the end, 2 a real slot with generation 0 or 2, 10 any slot
// and 45 a repeat; the rest come from the scope's own walk. The scope must be live, since its walk
// is dereferenced unchecked.
Nodes random_list(std::mt19937& rng, const DocumentStore& s, NodeId scope, std::size_t length) {
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  const Nodes inside = *s.document_order(scope);
  Nodes list;
  const std::size_t mode = pick(4);
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t roll = pick(1000);
    if (roll < 3) {
      list.push_back(NodeId{static_cast<std::uint32_t>(s.slot_count() + pick(3)), 1});  // past the end
    } else if (roll < 5) {
      list.push_back(NodeId{static_cast<std::uint32_t>(pick(s.slot_count())), static_cast<std::uint32_t>(pick(2) * 2)});
    } else if (roll < 15) {
      list.push_back(id_at(static_cast<std::uint32_t>(pick(s.slot_count()))));  // anywhere
    } else if (roll < 60 && !list.empty()) {
      list.push_back(list[pick(list.size())]);  // a repeat
    } else {
      list.push_back(inside[pick(inside.size())]);
    }
  }
  if (mode == 0) return list;  // shuffled
  // Ordered as index hits are, then perhaps disturbed once.
  Nodes ordered;
  // Keeps only the entries that occur in the scope, each as often as it was drawn, so dead and
  // outside ones drop out and the result can be shorter than `length`. Mode 3 can bring one of
  // them back.
  for (const NodeId n : inside)
    for (const NodeId m : list)
      if (m == n) ordered.push_back(n);
  if (mode == 2 && ordered.size() > 2) std::swap(ordered[pick(ordered.size())], ordered[pick(ordered.size())]);
  if (mode == 3 && !list.empty()) ordered.insert(ordered.begin() + pick(ordered.size() + 1), list[pick(list.size())]);
  return ordered;
}

TEST(DocumentOrder, SortMatchesTheReferenceOnRandomForests) {
  // A fixed seed replays the same cases on the same standard library, so a reported forest and
  // round can be found again.
  std::mt19937 rng(20240601);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int forest = 0; forest < 60; ++forest) {
    const std::size_t size = forest % 3 == 0 ? 200 + pick(600) : 1500 + pick(4000);
    const DocumentStore s = random_forest(rng, size);
    for (int round = 0; round < 40; ++round) {
      const NodeId scope = pick(3) ? s.document() : id_at(static_cast<std::uint32_t>(pick(s.slot_count())));
      // A quarter of the lists have 0 to 3 entries. Of the rest, two thirds have 2 to 61, and one
      // third scale with the store: for size 800, 100 to 299.
      const std::size_t length = pick(4) == 0 ? pick(4) : pick(3) ? 2 + pick(60) : size / 8 + pick(size / 4);
      const Nodes list = random_list(rng, s, scope, length);
      const auto expected = reference_sort(s, scope, list);
      Nodes actual_list = list;
      const auto status = s.sort_nodes_in_document_order(scope, actual_list);
      const StoreResult<Nodes> actual =
          status ? StoreResult<Nodes>(actual_list) : StoreResult<Nodes>(std::unexpected(status.error()));
      ASSERT_EQ(describe(actual), describe(expected))
          << "forest " << forest << " round " << round << " scope " << scope.index << " input " << describe(list);
      if (!status) {
        ASSERT_EQ(actual_list, list) << "a failed sort leaves the list as it was";
      }
    }
  }
}

TEST(DocumentOrder, FirstInDocumentOrderAndCompareMatchTheWalk) {
  std::mt19937 rng(7);
  const auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  for (int forest = 0; forest < 20; ++forest) {
    const DocumentStore s = random_forest(rng, 300 + pick(700));
    const auto any = [&]() {
      if (pick(50) == 0) return NodeId{static_cast<std::uint32_t>(s.slot_count() + pick(2)), 1};
      return id_at(static_cast<std::uint32_t>(pick(s.slot_count())));
    };
    for (int round = 0; round < 300; ++round) {
      const NodeId start = pick(2) ? s.document() : any(), a = any(), b = pick(10) ? any() : a;
      const auto expected = reference_first(s, start, a, b);
      const auto actual = s.first_in_document_order(start, a, b);
      ASSERT_EQ(actual.has_value(), expected.has_value());
      if (actual) ASSERT_EQ(*actual, *expected) << start.index << " " << a.index << " " << b.index;
      else ASSERT_EQ(actual.error(), expected.error());

      const auto cmp = s.compare_document_position(a, b);
      const auto cmp_expected = reference_compare(s, a, b);
      ASSERT_EQ(cmp.has_value(), cmp_expected.has_value());
      if (cmp) ASSERT_EQ(*cmp, *cmp_expected) << a.index << " " << b.index;
      else ASSERT_EQ(cmp.error(), cmp_expected.error());
    }
  }
}

TEST(DocumentOrder, SortCases) {
  DocumentStore s = DocumentStore::make();
  const NodeId body = s.body();
  const NodeId a = s.create_element("a"), b = s.create_element("b"), c = s.create_element("c");
  (void)s.append_child(body, a);
  (void)s.append_child(body, b);
  (void)s.append_child(b, c);
  const NodeId loose = s.create_element("loose");
  const NodeId missing{999, 1};
  const NodeId doc = s.document();
  struct Case {
    const char* what;
    NodeId scope;
    Nodes in;
    StoreResult<Nodes> out;
  };
  const auto hierarchy = std::unexpected(StoreError::hierarchy_request());
  // In the sibling row, a and b share body as parent, so scope c is not consulted. With scope a
  // and {a, c} the parents differ, paths are needed, and c has none through a.
  const Case cases[] = {
      {"B, A, B", doc, {b, a, b}, Nodes{a, b, b}},
      {"ordered with a repeat", doc, {a, a, b, c, c}, Nodes{a, a, b, c, c}},
      {"descendant before ancestor", doc, {c, b}, Nodes{b, c}},
      {"one invalid entry alone", doc, {missing}, Nodes{missing}},
      {"outside the scope, needing paths", doc, {c, loose}, hierarchy},
      {"outside the scope, in the full sort", doc, {b, a, loose}, hierarchy},
      {"siblings are not tested against the scope", c, {a, b}, Nodes{a, b}},
      {"the scope root's own sibling needs a path", a, {a, c}, hierarchy},
      {"invalid before out of scope", doc, {b, a, missing, loose}, std::unexpected(StoreError::invalid_node(missing))},
      {"out of scope before invalid", doc, {b, a, loose, missing}, hierarchy},
      {"two roots", loose, {loose, doc}, hierarchy},
      {"invalid scope", NodeId{1, 2}, {c, b}, hierarchy},
  };
  for (const Case& k : cases) {
    Nodes list = k.in;
    const auto status = s.sort_nodes_in_document_order(k.scope, list);
    ASSERT_EQ(status.has_value(), k.out.has_value()) << k.what;
    if (status) EXPECT_EQ(list, *k.out) << k.what;
    else {
      EXPECT_EQ(status.error(), k.out.error()) << k.what;
      EXPECT_EQ(list, k.in) << k.what;
    }
    // The reference agrees with every row.
    EXPECT_EQ(describe(reference_sort(s, k.scope, k.in)), describe(k.out)) << k.what;
  }
}

// A million-deep chain with every element a hit: the pre-pass and both full
// sorts stay linear (a quadratic route would not finish).
TEST(DocumentOrder, DeepChainWithManyHits) {
  DocumentStore s = DocumentStore::make();
  Nodes chain;
  NodeId parent = s.body();
  for (int i = 0; i < 1'000'000; ++i) {
    const NodeId el = s.create_element("i");
    (void)s.append_child(parent, el);
    chain.push_back(parent = el);
  }
  Nodes list = chain;
  ASSERT_TRUE(s.sort_nodes_in_document_order(s.document(), list));
  EXPECT_EQ(list, chain);
  std::reverse(list.begin(), list.end());
  ASSERT_TRUE(s.sort_nodes_in_document_order(s.document(), list));
  EXPECT_EQ(list, chain);
  // Few hits at the bottom of the chain: the path union gives up and the walk takes over.
  Nodes few{chain[999'999], chain[999'000], chain[999'500]};
  ASSERT_TRUE(s.sort_nodes_in_document_order(chain[10], few));
  EXPECT_EQ(few, (Nodes{chain[999'000], chain[999'500], chain[999'999]}));
  EXPECT_EQ(*s.compare_document_position(chain[0], chain[999'999]), 20);
  // chain[5] is an ancestor of the other node, so it wins although it is passed last.
  EXPECT_EQ(*s.first_in_document_order(s.document(), chain[999'999], chain[5]), chain[5]);
}

}  // namespace
}  // namespace nc
