// The index views the selector fast paths read: the stored lists themselves, in
// entry order, detached elements included; and the store's invariants after
// attribute changes and clones that use several spellings of `id` and `class`.
#include <gtest/gtest.h>

#include <random>

#include "document/document_store.h"
#include "document/store_internals.h"
#include "document/invariants.h"

namespace nc {
namespace {

using Nodes = std::vector<NodeId>;
// Copies the view into an owned vector, because std::span has no operator== and EXPECT_EQ needs
// both sides comparable. The copy also stays as it was if a later change alters the stored list.
Nodes as_nodes(std::span<const NodeId> view) { return Nodes(view.begin(), view.end()); }

// `a` is never appended while `b` goes into the body, yet both are listed, `a` first. Being listed
// therefore depends on being created, not on being in the tree.
TEST(IndexViews, TagViewLowersTheNameAndListsEveryElement) {
  DocumentStore store = DocumentStore::make();
  const NodeId a = store.create_element("P");
  const NodeId b = store.create_element("p");
  ASSERT_TRUE(store.append_child(store.body(), b));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_tag_name("P")), (Nodes{a, b}));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_tag_name("p")), (Nodes{a, b}));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_tag_name("BODY")), (Nodes{store.body()}));
  EXPECT_TRUE(store.indexed_elements_by_tag_name("div").empty());
}

TEST(IndexViews, ViewsAreTheStoredListsInEntryOrder) {
  DocumentStore store = DocumentStore::make();
  const NodeId a = store.create_element("div");
  const NodeId b = store.create_element("div");
  // `b` gets its class before `a` does, so the list of "y" is {b, a} although `a` was created
  // first: entry order follows the attribute writes here.
  ASSERT_TRUE(store.set_attribute(b, "class", "x y"));
  ASSERT_TRUE(store.set_attribute(a, "class", "y"));
  ASSERT_TRUE(store.set_attribute(a, "id", "i"));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_class("y")), (Nodes{b, a}));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_class("x")), (Nodes{b}));
  // Class keys keep their case, unlike tag names, and a lookup takes its argument as one token. "x
  // y" was split when it was stored, so no key holds a space.
  EXPECT_TRUE(store.indexed_elements_by_class("X").empty());
  EXPECT_TRUE(store.indexed_elements_by_class("x y").empty());
  // No copy: two reads see the same storage.
  EXPECT_EQ(store.indexed_elements_by_class("y").data(), store.indexed_elements_by_class("y").data());
  // Compares addresses, not contents, so a view built from a temporary copy would fail here. No
  // write may come between the two reads, since a changed list can move its storage.
  EXPECT_EQ(store.indexed_elements_by_class("y").data(), store.class_index().find("y")->second.view().data());
  EXPECT_EQ(as_nodes(StoreInternals::indexed_elements_by_id(store, "i")), (Nodes{a}));
  // A changed value moves the element to the end of every new token's list.
  ASSERT_TRUE(store.set_attribute(b, "class", "y"));
  // The list of "y" was {b, a}. Going from "x y" to "y" takes `b` out of both its lists and
  // appends it to "y", which gives {a, b} even though that token was in the old value too.
  EXPECT_EQ(as_nodes(store.indexed_elements_by_class("y")), (Nodes{a, b}));
  EXPECT_TRUE(store.indexed_elements_by_class("x").empty());
  // The list of "x" held only `b`, so its key must go with it: an empty list left in the map would
  // still count as 1.
  EXPECT_EQ(store.class_index().count("x"), 0u);
}

TEST(IndexViews, InvariantsHoldUnderRandomAttributeChangesAndClones) {
  DocumentStore store = DocumentStore::make();
  // The fixed seed makes each run draw the same sequence, so a failure at a given step can be
  // replayed.
  std::mt19937 rng(7);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
  const std::vector<std::string> names = {"id", "ID", "iD", "class", "CLASS", "Class", "name"};
  const std::vector<std::string> values = {"a", "b", "a b", "", " b\ta ", "c"};
  Nodes elements;
  for (int i = 0; i < 30; ++i) {
    const NodeId e = store.create_element(i % 7 ? "div" : "template");
    // The first element goes into the body and each later one under a random earlier one, so the
    // tree gets depth and no append can form a cycle.
    ASSERT_TRUE(store.append_child(elements.empty() ? store.body() : elements[pick(elements.size())], e));
    elements.push_back(e);
  }
  for (int step = 0; step < 3000; ++step) {
    const NodeId e = elements[pick(elements.size())];
    const std::string& name = names[pick(names.size())];
    // Of ten draws one clones, three remove and six set, so attributes build up faster than they
    // are removed.
    switch (pick(10)) {
      case 0: {
        const NodeId c = *store.clone_node(e, pick(2) == 0);
        if (pick(2)) {
          ASSERT_TRUE(store.append_child(store.body(), c));
        }
        // Only the root of a copy can be picked later; the descendants of a deep copy take part
        // through further clones. About half the copies stay detached.
        elements.push_back(c);
        break;
      }
      case 1:
      case 2:
      case 3: ASSERT_TRUE(store.remove_attribute(e, name)); break;
      default: ASSERT_TRUE(store.set_attribute(e, name, values[pick(values.size())])); break;
    }
    if (step % 100 == 0) {
      const auto broken = check_store_invariants(store);
      ASSERT_FALSE(broken) << *broken << " after step " << step;
    }
  }
  // The last check inside the loop runs at step 2900, so this one covers the 99 steps after it.
  const auto broken = check_store_invariants(store);
  EXPECT_FALSE(broken) << *broken;
}

}  // namespace
}  // namespace nc
