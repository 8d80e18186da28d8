// The attribute list and element data: order, replacement, case-sensitivity.
#include <gtest/gtest.h>

#include "document/document_store.h"
#include "document/store_internals.h"

namespace nc {
namespace {

// Builds owned strings in list order, so the result compares with a literal vector and does not
// depend on the list staying alive.
std::vector<std::string> names(const AttributeList& list) {
  std::vector<std::string> out;
  for (const Attribute& a : list) out.emplace_back(a.name);
  return out;
}

// The node must be an existing element, because the result of element_data is dereferenced
// unchecked.
std::vector<std::string> names(const DocumentStore& store, NodeId element) {
  return names(store.element_data(element)->attributes);
}

// The second write to "b" replaces "1" with "3" at position 0. Removing and appending the entry
// instead would give {a, b} and change the order in which attributes are read.
TEST(AttributeList, SetKeepsThePositionOfAnExistingName) {
  DocumentStore store = DocumentStore::new_empty_document();
  const NodeId el = store.create_element("div");
  ASSERT_TRUE(store.set_attribute(el, "b", "1"));
  ASSERT_TRUE(store.set_attribute(el, "a", "2"));
  ASSERT_TRUE(store.set_attribute(el, "b", "3"));
  EXPECT_EQ(names(store, el), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(*store.element_data(el)->attributes.get("b"), "3");
}

TEST(AttributeList, RemoveShiftsLaterEntriesAndIgnoresAbsentNames) {
  DocumentStore store = DocumentStore::new_empty_document();
  const NodeId el = store.create_element("div");
  for (const char* n : {"x", "y", "z"}) ASSERT_TRUE(store.set_attribute(el, n, "v"));
  // Removing an absent name counts as success, not as an error, and leaves all three entries.
  ASSERT_TRUE(store.remove_attribute(el, "nope"));
  EXPECT_EQ(store.element_data(el)->attributes.size(), 3u);
  ASSERT_TRUE(store.remove_attribute(el, "y"));
  EXPECT_EQ(names(store, el), (std::vector<std::string>{"x", "z"}));
}

TEST(AttributeList, LookupsAreCaseSensitive) {
  DocumentStore store = DocumentStore::new_empty_document();
  const NodeId el = store.create_element("div");
  ASSERT_TRUE(store.set_attribute(el, "id", "v"));
  EXPECT_TRUE(store.element_data(el)->attributes.contains_key("id"));
  EXPECT_FALSE(store.element_data(el)->attributes.contains_key("ID"));
  // A missing name reads as nullopt, which keeps it apart from an attribute whose value is empty.
  EXPECT_EQ(store.element_data(el)->attributes.get("ID"), std::nullopt);
}

// Lists share one table: growing an element whose entries are followed by another's
// moves its list, and neither element sees the other's entries.
TEST(AttributeList, GrowingAnEarlierElementLeavesLaterListsAlone) {
  DocumentStore store = DocumentStore::new_empty_document();
  const AttributeInit first[] = {{"a", "1"}, {"b", "2"}};
  const AttributeInit second[] = {{"c", "3"}};
  const NodeId one = store.create_element_with_attributes("p", first);
  const NodeId two = store.create_element_with_attributes("p", second);
  ASSERT_TRUE(store.set_attribute(one, "d", "4"));
  ASSERT_TRUE(store.set_attribute(two, "e", "5"));
  // Written after both lists have grown, this must reach the current entries of `one`. An update
  // made to entries left at the old place would still read as "1" below.
  ASSERT_TRUE(store.set_attribute(one, "a", "6"));
  EXPECT_EQ(names(store, one), (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(names(store, two), (std::vector<std::string>{"c", "e"}));
  EXPECT_EQ(*store.element_data(one)->attributes.get("a"), "6");
  EXPECT_EQ(*store.element_data(two)->attributes.get("c"), "3");
}

TEST(ElementData, LowersOnlyAsciiLetters) {
  DocumentStore store = DocumentStore::new_empty_document();
  // In the third pair the bytes C3 84 are one non-ASCII capital in UTF-8. They stay as they are,
  // while the ASCII B behind them is lowered. The literal is split because B is a hex digit and
  // would otherwise be read as part of the \x84 escape. The last pair shows that an empty name is
  // accepted.
  for (const auto& [given, stored] :
       std::vector<std::pair<std::string, std::string>>{{"DIV", "div"},
                                                        {"foreignObject", "foreignobject"},
                                                        {"\xC3\x84"
                                                         "B",
                                                         "\xC3\x84"
                                                         "b"},
                                                        {"", ""}})
    EXPECT_EQ(store.element_data(store.create_element(given))->name, stored);
}

TEST(DocumentStore, ValidityChecksIndexAndGeneration) {
  const DocumentStore store = DocumentStore::make();
  // The four slots are the document, html, head and body, at indexes 0 to 3.
  EXPECT_EQ(store.slot_count(), 4u);
  EXPECT_TRUE(store.is_valid(NodeId{3, 1}));
  // Index 4 is one past the last slot. The next two ids name an existing slot but carry generation
  // 0 or 2 where the slot has 1, so an index in range is not enough.
  EXPECT_FALSE(store.is_valid(NodeId{4, 1}));
  EXPECT_FALSE(store.is_valid(NodeId{0, 0}));
  EXPECT_FALSE(store.is_valid(NodeId{0, 2}));
  for (const char* tag : {"html", "head", "body"}) EXPECT_EQ(store.indexed_elements_by_tag_name(tag).size(), 1u);
}

// With no elements, all three pointers fall back to the document node, so they still name a valid
// slot and need no null check.
TEST(DocumentStore, EmptyDocumentPointsEverythingAtTheDocument) {
  const DocumentStore store = DocumentStore::new_empty_document();
  EXPECT_EQ(store.slot_count(), 1u);
  EXPECT_EQ(store.document_element(), store.document());
  EXPECT_EQ(store.head(), store.document());
  EXPECT_EQ(store.body(), store.document());
}

// Appends a new element as the last child and returns it, so calls can be nested to build a chain.
// It uses EXPECT_TRUE because gtest's ASSERT macros return without a value and do not compile in a
// function that returns one.
NodeId add(DocumentStore& s, NodeId parent, const char* name) {
  const NodeId e = s.create_element(name);
  EXPECT_TRUE(s.append_child(parent, e));
  return e;
}

// The pointers follow the tree only when recomputed: the document element is an `html`
// child of the document (only a child counts), head and body the first such element
// below it in preorder (template contents not entered), each falling back as it goes.
TEST(DocumentStore, RefreshDocumentPointersFindsHtmlAmongChildrenAndHeadAndBodyInPreorder) {
  struct Expect {
    NodeId element, head, body;
  };
  struct Case {
    const char* what;
    // Fills an empty store and returns the ids the pointers should have afterwards. The lambdas
    // capture nothing, which is what lets them convert to a plain function pointer.
    Expect (*build)(DocumentStore&);
  };
  const Case cases[] = {
      {"html without head",
       [](DocumentStore& s) {
         const NodeId html = add(s, s.document(), "html");
         const NodeId body = add(s, html, "body");
         // Without a head element, the head pointer falls back to the document element, not to the
         // document.
         return Expect{html, html, body};
       }},
      {"no html child",
       [](DocumentStore& s) {
         const NodeId div = add(s, s.document(), "div");
         (void)add(s, div, "html");
         // The html element is a grandchild of the document, so it does not count. With no
         // document element, head and body fall back to the document as well.
         return Expect{s.document(), s.document(), s.document()};
       }},
      {"html after a comment and a doctype",
       [](DocumentStore& s) {
         EXPECT_TRUE(s.append_child(s.document(), s.create_comment("c")));
         EXPECT_TRUE(s.append_child(s.document(), s.create_doctype("html", "", "")));
         const NodeId html = add(s, s.document(), "html");
         const NodeId head = add(s, html, "head");
         // The comment and the doctype come first among the document's children and are passed
         // over. The missing body falls back to html.
         return Expect{html, head, html};
       }},
      {"first in preorder, not the shallowest",
       [](DocumentStore& s) {
         const NodeId html = add(s, s.document(), "html");
         const NodeId div = add(s, html, "div");
         const NodeId deep = add(s, add(s, div, "span"), "body");
         (void)add(s, html, "body");
         // Preorder visits html, div, span and then the deep body before it reaches html's second
         // child. The deep one wins, three levels below html against one.
         return Expect{html, html, deep};
       }},
      {"template contents are not entered",
       [](DocumentStore& s) {
         const NodeId html = add(s, s.document(), "html");
         const NodeId t = add(s, html, "template");
         (void)add(s, *s.template_content(t).value(), "head");
         // The only head lies in the template's contents, so the search misses it and both
         // pointers fall back to html.
         return Expect{html, html, html};
       }},
  };
  for (const Case& c : cases) {
    DocumentStore store = DocumentStore::new_empty_document();
    const Expect want = c.build(store);
    // Building the tree does not move the pointers, so this call must come after the build and
    // before the reads.
    store.refresh_document_pointers();
    EXPECT_EQ(store.document_element(), want.element) << c.what;
    EXPECT_EQ(store.head(), want.head) << c.what;
    EXPECT_EQ(store.body(), want.body) << c.what;
    // Recomputing leaves the document itself alone: it stays at slot 0 in every case.
    EXPECT_EQ(store.document(), id_at(0)) << c.what;
  }
}

TEST(DocumentStore, ParserAttributesDropQuotedNamesAndMergeRepeats) {
  DocumentStore store = DocumentStore::new_empty_document();
  // Traced in order: a=1 is added, b" is dropped for its double quote, b=2 is added, it's is
  // dropped for its single quote, a=3 overwrites the first entry, and id=k is added. That leaves
  // a, b, id, with the last value of `a` at its first position.
  const AttributeInit attrs[] = {{"a", "1"}, {"b\"", "x"}, {"b", "2"}, {"it's", "y"}, {"a", "3"}, {"id", "k"}};
  const NodeId el = store.create_element_with_attributes("DIV", attrs);
  const std::optional<ElementData> data = store.element_data(el);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(names(data->attributes), (std::vector<std::string>{"a", "b", "id"}));
  EXPECT_EQ(*data->attributes.get("a"), "3");
  // Attributes given at creation reach the id index too, without a separate set_attribute call.
  EXPECT_EQ(StoreInternals::indexed_elements_by_id(store, "k").size(), 1u);
  EXPECT_EQ(store.indexed_elements_by_tag_name("DIV").size(), 1u);
}

TEST(DocumentStore, ClassTokensSplitOnFiveWhitespaceBytesAndDropRepeats) {
  // The separators are space, tab, line feed, form feed and carriage return. The vertical tab \x0b
  // is not one of them, so it forms a token of its own. The second "a" is dropped, "A" is kept
  // because case counts, and the double space yields no empty token.
  const auto tokens = class_tokens(" a\tb\nA\fa\rc  \x0b");
  EXPECT_EQ(tokens, (std::vector<std::string_view>{"a", "b", "A", "c", "\x0b"}));
}

// Pushing a node twice stores it twice. Each removal takes one entry, and the key goes only with
// the last: the sizes run 2, 1, then no key.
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

namespace nc {
namespace {

// Replaced texts and moved attribute lists stay behind until reclaim_unused; after it
// every node reads as before and the store holds much less.
TEST(DocumentStore, ReclaimUnusedKeepsEveryValueAndGivesBackReplacedText) {
  DocumentStore store = DocumentStore::new_empty_document();
  const NodeId text = store.create_text("start");
  // Cloned before the text is replaced, so "start" is still in use through this node and must
  // survive the reclaim although `text` no longer reads it.
  const NodeId shared = *store.clone_node(text, false);
  const AttributeInit attrs[] = {{"id", "a"}, {"class", "x y"}};
  const NodeId one = store.create_element_with_attributes("p", attrs);
  const NodeId two = store.create_element_with_attributes("p", attrs);
  const std::string big(1 << 20, 'q');
  for (int i = 0; i < 8; ++i) {
    // Each round writes a little over 1 MiB and leaves the previous text unused. After eight
    // rounds about 8 MiB are written and 1 MiB is in use.
    ASSERT_TRUE(store.set_node_value(text, big + std::to_string(i)));
    ASSERT_TRUE(store.set_attribute(one, "data-" + std::to_string(i), "v" + std::to_string(i)));
  }
  ASSERT_TRUE(store.remove_attribute(two, "id"));
  const std::size_t before = StoreInternals::text_arena_bytes(store);
  const std::size_t estimate = store.memory_estimate();
  store.reclaim_unused();
  // Roughly 1 MiB should remain, and four times that is still well below the 8 MiB from before.
  // The factor leaves room for spare capacity.
  EXPECT_LT(StoreInternals::text_arena_bytes(store) * 4, before);
  EXPECT_LE(store.memory_estimate(), estimate) << "the estimate counted only texts in use already";
  EXPECT_EQ(*store.character_data(text), big + "7");
  EXPECT_EQ(*store.character_data(shared), "start");
  const std::optional<ElementData> e = store.element_data(one);
  // Two attributes from creation plus the eight data- ones added in the loop.
  ASSERT_EQ(e->attributes.size(), 10u);
  EXPECT_EQ(*e->attributes.get("class"), "x y");
  EXPECT_EQ(*e->attributes.get("data-7"), "v7");
  EXPECT_EQ(names(store, two), (std::vector<std::string>{"class"}));
  // The index is read after the reclaim, so its keys and entries must still be right once the
  // texts have moved. Both elements keep "y", since only the id of `two` was removed.
  EXPECT_EQ(store.indexed_elements_by_class("y").size(), 2u);
}

// Around the longest length a reference holds by itself, texts read back whole, and an
// in-place extension never carries a text past it.
TEST(StringArena, TextsAroundTheLongestInlineLengthReadBackWhole) {
  StringArena arena;
  const std::size_t limit = StringRef::whole_chunk;
  std::vector<std::pair<StringRef, std::string>> kept;
  for (const std::size_t n : {limit - 2, limit - 1, limit, limit + 1, std::size_t{3} << 20, std::size_t{5}}) {
    std::string text(n, 'a');
    // A different last byte exposes a text that is cut short or read at the wrong length, which a
    // run of equal letters would show less clearly.
    text.back() = 'z';
    kept.emplace_back(arena.add(text), text);
  }
  // Read back only after all six texts are added, so a later add that disturbed an earlier text
  // would show.
  for (const auto& [ref, text] : kept) EXPECT_EQ(arena.view(ref), text) << text.size();
  arena.reserve(std::size_t{4} << 20);  // so that the next text lies in the current chunk
  StringRef tail = arena.add(std::string(limit - 3, 'b'));
  // The tail grows from limit - 3 to limit - 2 and then to limit - 1. One more byte would make its
  // length equal to whole_chunk, so the third call is refused.
  EXPECT_TRUE(arena.extend_in_place(tail, "c"));
  EXPECT_TRUE(arena.extend_in_place(tail, "d"));
  EXPECT_FALSE(arena.extend_in_place(tail, "e")) << "would reach the whole-chunk marker";
  // The refused call must leave the reference as it was, ending in "cd".
  EXPECT_EQ(arena.view(tail), std::string(limit - 3, 'b') + "cd");
  for (const auto& [ref, text] : kept) EXPECT_EQ(arena.view(ref), text) << text.size();
}

// A text grown in place after it was cloned starts where its clone starts; each keeps
// its own length through reclaim_unused, whichever of the two is moved first.
TEST(DocumentStore, ReclaimUnusedKeepsTextsThatShareAStartApart) {
  for (const bool clone_first : {false, true}) {
    DocumentStore store = DocumentStore::new_empty_document();
    const NodeId first = store.create_text("ab");
    const NodeId second = *store.clone_node(first, false);
    // Lets the original grow in one round and the clone in the other, so the longer text belongs
    // to the earlier node once and to the later node once.
    const NodeId grown = clone_first ? second : first;
    // Done while "ab" is still the last text written, so the bytes behind it are free to take
    // "cd". The other node keeps length 2 over the same start.
    ASSERT_TRUE(StoreInternals(store).extend_character_data_in_place(grown, "cd"));
    const NodeId big = store.create_text(std::string(1 << 21, 'q'));
    // Emptying the node leaves 2 MiB of text unused, which gives the reclaim something to release.
    ASSERT_TRUE(store.set_node_value(big, ""));
    store.reclaim_unused();
    EXPECT_EQ(*store.character_data(grown), "abcd");
    // A reclaim that recognised moved texts by their start alone would give both nodes one length,
    // and this would read "abcd" or the line above "ab".
    EXPECT_EQ(*store.character_data(grown == first ? second : first), "ab");
  }
}

}  // namespace
}  // namespace nc

#include "document/invariants.h"
#include "parser/document_parser.h"

namespace nc {
namespace {

// Turns ids into element names, in the order given, so a failure shows tags rather than slot
// numbers. Each id must be an element, as the result is dereferenced unchecked.
std::vector<std::string> names_of(const DocumentStore& store, std::span<const NodeId> ids) {
  std::vector<std::string> out;
  for (NodeId id : ids) out.emplace_back(store.element_data(id)->name);
  return out;
}

// A parsed document's indexes are built on first use; the `id` merged onto <html> in the
// middle of the parse builds them there. Either way the lists come out in the order the
// elements were made, as when every element is indexed at once.
TEST(DocumentStore, IndexesOfAParsedDocumentListElementsInTheOrderTheyWereMade) {
  // In the second text the late html tag only adds id=h to the existing element. The div and b are
  // then already made, while p and template come after, so the lists of "a" and "y" join elements
  // from before and after that point.
  for (const char* html : {"<div id=a class='x y'><b class=x></b></div><p id=a class=y><template id=a></template>",
                           "<div id=a class='x y'><b class=x></b></div><html id=h><p id=a class=y><template id=a>"}) {
    DocumentStore store = *parser::parse_html_document(html);
    // Elements that share an id are all listed, not just the first.
    EXPECT_EQ(names_of(store, StoreInternals::indexed_elements_by_id(store, "a")),
              (std::vector<std::string>{"div", "p", "template"}));
    EXPECT_EQ(names_of(store, store.indexed_elements_by_class("x")), (std::vector<std::string>{"div", "b"}));
    EXPECT_EQ(names_of(store, store.indexed_elements_by_class("y")), (std::vector<std::string>{"div", "p"}));
    EXPECT_EQ(store.indexed_elements_by_tag_name("b").size(), 1u);
    EXPECT_EQ(check_store_invariants(store), std::nullopt);
    // The list of "y" is {div, p}, so entry 1 is p. The id is copied out before the next line
    // changes that list.
    const NodeId p = store.indexed_elements_by_class("y")[1];
    ASSERT_TRUE(store.set_attribute(p, "class", "x"));
    // p leaves "y" and is appended to "x", behind the entries made from the parse.
    EXPECT_EQ(names_of(store, store.indexed_elements_by_class("x")), (std::vector<std::string>{"div", "b", "p"}));
    EXPECT_EQ(check_store_invariants(store), std::nullopt);
  }
}

}  // namespace
}  // namespace nc
