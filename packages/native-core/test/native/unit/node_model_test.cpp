// The attribute list and element data: order, replacement, case-sensitivity.
#include <gtest/gtest.h>

#include "document/document_store.h"

namespace nc {
namespace {

std::vector<std::string> names(const AttributeList& list) {
  std::vector<std::string> out;
  for (const Attribute& a : list) out.push_back(a.name);
  return out;
}

TEST(AttributeList, InsertKeepsThePositionOfAnExistingName) {
  AttributeList list;
  EXPECT_EQ(list.insert("b", "1"), std::nullopt);
  EXPECT_EQ(list.insert("a", "2"), std::nullopt);
  EXPECT_EQ(list.insert("b", "3"), std::optional<std::string>("1"));
  EXPECT_EQ(names(list), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(*list.get("b"), "3");
}

TEST(AttributeList, RemoveShiftsLaterEntriesAndIgnoresAbsentNames) {
  AttributeList list;
  list.insert("x", "1");
  list.insert("y", "2");
  list.insert("z", "3");
  EXPECT_EQ(list.remove("nope"), std::nullopt);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.remove("y"), std::optional<std::string>("2"));
  EXPECT_EQ(names(list), (std::vector<std::string>{"x", "z"}));
}

TEST(AttributeList, LookupsAreCaseSensitive) {
  AttributeList list;
  list.insert("id", "v");
  EXPECT_TRUE(list.contains_key("id"));
  EXPECT_FALSE(list.contains_key("ID"));
  EXPECT_EQ(list.get("ID"), nullptr);
}

TEST(ElementData, LowersOnlyAsciiLetters) {
  EXPECT_EQ(ElementData::make("DIV").name, "div");
  EXPECT_EQ(ElementData::make("foreignObject").name, "foreignobject");
  EXPECT_EQ(ElementData::make("\xC3\x84" "B").name, "\xC3\x84" "b");
  EXPECT_EQ(ElementData::make("").name, "");
}

TEST(DocumentStore, ValidityChecksIndexAndGeneration) {
  const DocumentStore store = DocumentStore::make();
  EXPECT_EQ(store.slot_count(), 4u);
  EXPECT_TRUE(store.is_valid(NodeId{3, 1}));
  EXPECT_FALSE(store.is_valid(NodeId{4, 1}));
  EXPECT_FALSE(store.is_valid(NodeId{0, 0}));
  EXPECT_FALSE(store.is_valid(NodeId{0, 2}));
  for (const char* tag : {"html", "head", "body"}) EXPECT_EQ(store.indexed_elements_by_tag_name(tag).size(), 1u);
}

TEST(DocumentStore, EmptyDocumentPointsEverythingAtTheDocument) {
  const DocumentStore store = DocumentStore::new_empty_document();
  EXPECT_EQ(store.slot_count(), 1u);
  EXPECT_EQ(store.document_element(), store.document());
  EXPECT_EQ(store.head(), store.document());
  EXPECT_EQ(store.body(), store.document());
}

TEST(DocumentStore, ParserAttributesDropQuotedNamesAndMergeRepeats) {
  DocumentStore store = DocumentStore::new_empty_document();
  const AttributeInit attrs[] = {{"a", "1"}, {"b\"", "x"}, {"b", "2"}, {"it's", "y"}, {"a", "3"}, {"id", "k"}};
  const NodeId el = store.create_element_with_attributes("DIV", attrs);
  const ElementData* data = store.element_data(el);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(names(data->attributes), (std::vector<std::string>{"a", "b", "id"}));
  EXPECT_EQ(*data->attributes.get("a"), "3");
  EXPECT_EQ(store.indexed_elements_by_id("k").size(), 1u);
  EXPECT_EQ(store.indexed_elements_by_tag_name("DIV").size(), 1u);
}

TEST(DocumentStore, ClassTokensSplitOnFiveWhitespaceBytesAndDropRepeats) {
  const auto tokens = class_tokens(" a\tb\nA\fa\rc  \x0b");
  EXPECT_EQ(tokens, (std::vector<std::string_view>{"a", "b", "A", "c", "\x0b"}));
}

TEST(DocumentStore, RemoveIndexEntryDropsOneOccurrence) {
  LookupIndex index;
  const NodeId n{7, 1};
  DocumentStore::push_index_entry(index, "x", n);
  DocumentStore::push_index_entry(index, "x", n);
  DocumentStore::remove_index_entry(index, "x", n);
  ASSERT_EQ(index.count("x"), 1u);
  EXPECT_EQ(index.at("x").size(), 1u);
  DocumentStore::remove_index_entry(index, "x", n);
  EXPECT_EQ(index.count("x"), 0u);
}

}  // namespace
}  // namespace nc
