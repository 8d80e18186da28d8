// The element sets behind the form and label lookups, and the first labelable
// descendant that a label without `for` points at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_store.h"

namespace nc {
namespace {

struct Case {
  const char* name;
  std::vector<AttributeInit> attributes;
  bool form_associated;
  bool labelable;
};

TEST(FormLookups, ElementSets) {
  const std::vector<Case> cases = {
      {"button", {}, true, true},
      {"fieldset", {}, true, false},
      {"input", {}, true, true},
      {"input", {{"type", "text"}}, true, true},
      {"input", {{"type", "hidden"}}, true, false},
      {"input", {{"type", "HiDDeN"}}, true, false},
      {"input", {{"TYPE", "hidden"}}, true, true},  // the attribute name is exact
      {"input", {{"type", "hidden "}}, true, true},
      {"object", {}, true, false},
      {"output", {}, true, true},
      {"select", {}, true, true},
      {"textarea", {}, true, true},
      {"meter", {}, false, true},
      {"progress", {}, false, true},
      {"label", {}, false, false},
      {"form", {}, false, false},
      {"option", {}, false, false},
      {"BUTTON", {}, true, true},  // element names are lowered when made
  };
  DocumentStore store = DocumentStore::make();
  for (const Case& c : cases) {
    const NodeId e = store.create_element_with_attributes(c.name, c.attributes);
    const ElementData data = *store.element_data(e);
    EXPECT_EQ(is_form_associated_element(data.name), c.form_associated) << c.name;
    EXPECT_EQ(is_labelable_element(data), c.labelable) << c.name << " with " << c.attributes.size() << " attributes";
  }
  EXPECT_FALSE(is_form_associated_element("Input"));  // compared as stored, byte for byte
}

TEST(FormLookups, FirstLabelableDescendant) {
  DocumentStore store = DocumentStore::make();
  const NodeId label = store.create_element("label");
  const NodeId span = store.create_element("span");
  const std::vector<AttributeInit> hidden = {{"type", "hidden"}};
  const NodeId skipped = store.create_element_with_attributes("input", hidden);
  const NodeId meter = store.create_element("meter");
  const NodeId later = store.create_element("button");
  const NodeId tpl = store.create_element("template");
  ASSERT_TRUE(store.append_child(label, tpl));
  ASSERT_TRUE(store.append_child(*store.element_data(tpl)->template_content, store.create_element("input")));
  ASSERT_TRUE(store.append_child(label, span));
  ASSERT_TRUE(store.append_child(span, skipped));
  ASSERT_TRUE(store.append_child(span, meter));
  ASSERT_TRUE(store.append_child(label, later));
  // Template contents are not searched; the hidden input is skipped; the root is not its own answer.
  EXPECT_EQ(*store.first_labelable_descendant(label), std::optional<NodeId>(meter));
  EXPECT_EQ(*store.first_labelable_descendant(meter), std::nullopt);
  EXPECT_EQ(*store.first_labelable_descendant(store.document()), std::optional<NodeId>());
  const NodeId stale{999, 1};
  ASSERT_FALSE(store.first_labelable_descendant(stale));
  EXPECT_EQ(store.first_labelable_descendant(stale).error(), StoreError::invalid_node(stale));
}

}  // namespace
}  // namespace nc
