// clone_children_into: deep copies of a node's children appended under a target, in
// order, with the failures of a target that cannot take them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_store.h"

namespace nc {
namespace {

// NAME(children) with text as "data" and comments as <!--data-->, as the JavaScript tests dump trees.
std::string dump(const DocumentStore& store, NodeId node) {
  if (const auto data = store.character_data(node))
    return store.kind(node) == NodeKind::Comment ? "<!--" + std::string(*data) + "-->" : '"' + std::string(*data) + '"';
  std::string out = *store.node_name(node);
  const std::vector<NodeId> kids = *store.children(node);
  if (kids.empty()) return out;
  out += '(';
  for (std::size_t i = 0; i < kids.size(); ++i) out += (i ? " " : "") + dump(store, kids[i]);
  return out + ')';
}

TEST(CloneChildren, DeepCopiesInOrderUnderTheTarget) {
  DocumentStore store = DocumentStore::make();
  const NodeId source = store.create_element("div");
  const NodeId b = store.create_element("b");
  ASSERT_TRUE(store.set_attribute(b, "id", "k"));
  ASSERT_TRUE(store.append_child(b, store.create_text("x")));
  ASSERT_TRUE(store.append_child(source, store.create_text("a")));
  ASSERT_TRUE(store.append_child(source, b));
  const NodeId target = store.create_document_fragment();
  ASSERT_TRUE(store.append_child(target, store.create_comment("kept")));

  ASSERT_TRUE(store.clone_children_into(target, source));
  EXPECT_EQ(dump(store, target), "#document-fragment(<!--kept--> \"a\" B(\"x\"))");
  EXPECT_EQ(dump(store, source), "DIV(\"a\" B(\"x\"))");
  EXPECT_NE(store.children(target)->back(), b);
  EXPECT_EQ(store.elements_by_id("k").size(), 2u);

  // Into itself: only the children it had are copied.
  ASSERT_TRUE(store.clone_children_into(source, source));
  EXPECT_EQ(dump(store, source), "DIV(\"a\" B(\"x\") \"a\" B(\"x\"))");
}

TEST(CloneChildren, TargetErrorsLeaveNoCopies) {
  DocumentStore store = DocumentStore::make();
  const NodeId source = store.create_element("p");
  ASSERT_TRUE(store.append_child(source, store.create_element("i")));
  const NodeId text = store.create_text("t");
  const NodeId stale{5000, 1};
  struct Case {
    NodeId target;
    StoreError error;
  };
  for (const Case& c : {Case{text, StoreError::invalid_parent(text)}, Case{stale, StoreError::invalid_node(stale)}}) {
    const std::size_t slots = store.slot_count();
    const auto result = store.clone_children_into(c.target, source);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);
    EXPECT_EQ(store.slot_count(), slots);
  }
  EXPECT_EQ(store.clone_children_into(source, stale).error(), StoreError::invalid_node(stale));
  // A source without children copies nothing, whatever the target.
  EXPECT_TRUE(store.clone_children_into(text, store.create_element("em")));
}

}  // namespace
}  // namespace nc
