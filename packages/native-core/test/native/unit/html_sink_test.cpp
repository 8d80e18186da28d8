// HtmlSink requests that no parse of real markup makes: bad handles, the first error kept,
// the broken-invariant exits, and gathered text reaching the store at finish.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "parser/sink/html_sink.h"

namespace {

using nc::DocumentStore;
using nc::NodeId;
using nc::StoreError;
using nc::parser::HtmlSink;

const html::QualifiedName div_name{html::Namespace::Html, html::Atom::Div, "div", {}};
const html::QualifiedName template_name{html::Namespace::Html, html::Atom::Template, "template", {}};

HtmlSink fresh_sink() {
  DocumentStore store = DocumentStore::new_empty_document();
  const NodeId document = store.document();
  return HtmlSink(std::move(store), document);
}

std::string text_of(const DocumentStore& store, NodeId node) { return std::string(*store.character_data(node)); }

TEST(HtmlSink, KeepsOnlyTheFirstStoreError) {
  HtmlSink sink = fresh_sink();
  const NodeId div = sink.create_element(div_name, {}, {});
  const NodeId comment = sink.create_comment("c");
  sink.append(comment, div);              // a comment takes no children
  sink.append(NodeId{999, 1}, div);       // dead parent: dropped, the first error stays
  sink.append_text(NodeId{998, 1}, "x");  // dead parent
  sink.append(sink.document(), div);      // still carried out after errors
  auto [error, store] = std::move(sink).finish();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, StoreError::invalid_parent(comment));
  EXPECT_EQ(store.slot(div).parent, store.document().index);
}

TEST(HtmlSink, BadHandlesAreRecordedAsInvalidNodes) {
  const NodeId dead{4242, 1};
  const std::vector<std::function<void(HtmlSink&)>> requests = {
      [&](HtmlSink& s) { s.insert_before(dead, s.create_comment("c")); },
      [&](HtmlSink& s) { s.insert_text_before(dead, "t"); },
      [&](HtmlSink& s) { s.append_based_on_parent_node(dead, s.document(), s.create_comment("c")); },
      [&](HtmlSink& s) { s.append_text_based_on_parent_node(dead, s.document(), "t"); },
      [&](HtmlSink& s) { s.remove_from_parent(dead); },
      [&](HtmlSink& s) { s.reparent_children(dead, s.document()); },
      [&](HtmlSink& s) {
        const html::Attribute a{{html::Namespace::None, html::Atom::Unknown, "lang", {}}, "en"};
        s.add_attrs_if_missing(dead, std::span(&a, 1));
      },
  };
  for (std::size_t i = 0; i < requests.size(); ++i) {
    HtmlSink sink = fresh_sink();
    requests[i](sink);
    auto [error, store] = std::move(sink).finish();
    ASSERT_TRUE(error.has_value()) << "request " << i;
    EXPECT_EQ(*error, StoreError::invalid_node(dead)) << "request " << i;
  }
}

TEST(HtmlSink, AttributesMergeOnlyIntoElements) {
  HtmlSink sink = fresh_sink();
  const NodeId comment = sink.create_comment("c");
  const html::Attribute lang{{html::Namespace::None, html::Atom::Unknown, "lang", {}}, "en"};
  sink.add_attrs_if_missing(comment, std::span(&lang, 1));  // valid, but no element
  auto [error, store] = std::move(sink).finish();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, StoreError::invalid_node(comment));
}

TEST(HtmlSink, MovingChildrenStopsAtTheFirstError) {
  HtmlSink sink = fresh_sink();
  const NodeId a = sink.create_element(div_name, {}, {});
  const NodeId b = sink.create_element(div_name, {}, {});
  sink.append(a, b);
  sink.append_text(a, "c");
  sink.reparent_children(a, b);  // b is the first child: it cannot go into itself
  auto [error, store] = std::move(sink).finish();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, StoreError::hierarchy_request());
  EXPECT_EQ(store.slot(a).first_child, b.index);  // nothing moved, the text stays after b
  EXPECT_EQ(store.slot(b).next_sibling, store.slot(a).last_child);
}

TEST(HtmlSink, MovingChildrenToTheirOwnParentEnds) {
  // Appending each first child to its own parent again would never run out of first
  // children; the children stay as they are.
  HtmlSink sink = fresh_sink();
  const NodeId a = sink.create_element(div_name, {}, {});
  const NodeId b = sink.create_element(div_name, {}, {});
  sink.append(a, b);
  sink.append_text(a, "c");
  sink.reparent_children(a, a);
  auto [error, store] = std::move(sink).finish();
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(store.slot(a).first_child, b.index);
  EXPECT_EQ(text_of(store, nc::id_at(store.slot(a).last_child)), "c");
}

TEST(HtmlSink, QuietCasesRecordNothing) {
  HtmlSink sink = fresh_sink();
  const NodeId loose = sink.create_element(div_name, {}, {});
  sink.append_text(NodeId{777, 1}, "");  // empty text: not even the handle is looked at
  sink.insert_text_before(loose, "t");   // sibling without parent: nothing
  sink.insert_before(loose, sink.create_comment("c"));
  sink.remove_from_parent(loose);  // no parent: nothing
  const html::Attribute quoted{{html::Namespace::None, html::Atom::Unknown, "a\"b", {}}, "1"};
  sink.add_attrs_if_missing(NodeId{777, 1}, std::span(&quoted, 1));  // skipped before the check
  sink.reparent_children(loose, loose);
  auto [error, store] = std::move(sink).finish();
  EXPECT_FALSE(error.has_value());
  EXPECT_EQ(store.slot(loose).first_child, nc::no_slot);
}

TEST(HtmlSink, GatheredTextReachesTheStore) {
  HtmlSink sink = fresh_sink();
  const NodeId div = sink.create_element(div_name, {}, {});
  const NodeId p = sink.create_element(div_name, {}, {});
  sink.append(sink.document(), div);
  sink.append_text(div, "a");
  sink.append_text(div, "b");
  sink.append(div, p);
  sink.insert_text_before(p, "c");  // joins "ab", the node before p
  sink.append_text(p, "x");
  sink.append_text(p, "y");    // p's text is gathered now; "abc" was written out
  sink.append_text(div, "z");  // a new node after p
  auto [error, store] = std::move(sink).finish();
  ASSERT_FALSE(error.has_value());
  const NodeId first = nc::id_at(store.slot(div).first_child);
  EXPECT_EQ(text_of(store, first), "abc");
  EXPECT_EQ(text_of(store, nc::id_at(store.slot(p).first_child)), "xy");
  EXPECT_EQ(text_of(store, nc::id_at(store.slot(div).last_child)), "z");
}

TEST(HtmlSink, AnswersFromItsSideTables) {
  HtmlSink sink = fresh_sink();
  const NodeId t = sink.create_element(template_name, {}, {true, false});
  const html::QualifiedName annotation{html::Namespace::MathMl, html::Atom::AnnotationXml, "annotation-xml", {}};
  const NodeId a = sink.create_element(annotation, {}, {false, true});
  EXPECT_EQ(sink.element_name(t).local, "template");
  EXPECT_EQ(sink.element_name(a).ns, html::Namespace::MathMl);
  EXPECT_TRUE(sink.is_mathml_annotation_xml_integration_point(a));
  EXPECT_FALSE(sink.is_mathml_annotation_xml_integration_point(t));
  EXPECT_FALSE(sink.is_mathml_annotation_xml_integration_point(NodeId{100000, 1}));
  const NodeId content = sink.template_contents(t);
  auto [error, store] = std::move(sink).finish();
  EXPECT_EQ(*store.element_data(t)->template_content, content);
}

TEST(HtmlSinkDeathTest, NamesAndContentsOnlyForWhatItMade) {
  EXPECT_DEATH(
      {
        HtmlSink sink = fresh_sink();
        sink.element_name(sink.create_comment("c"));
      },
      "the parser requested a name for a non-element node");
  EXPECT_DEATH(
      {
        HtmlSink sink = fresh_sink();
        sink.template_contents(sink.create_element(div_name, {}, {}));
      },
      "the parser requested template contents for a non-template node");
}

}  // namespace
