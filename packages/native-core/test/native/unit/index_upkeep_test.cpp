// Upkeep of the lookup indexes and of long attribute lists against plain models: index
// lists whose removals wait for the next read, indexes built one by one on first use, and
// attribute positions kept through removals at either end of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "document/document_store.h"
#include "document/invariants.h"
#include "document/store_internals.h"
#include "parser/document_parser.h"

namespace nc {
namespace {

using Nodes = std::vector<NodeId>;
Nodes as_nodes(std::span<const NodeId> view) { return Nodes(view.begin(), view.end()); }

// Long lists, repeated nodes, reads between the changes: the list reads as a vector from
// which each removal erased the node's first entry.
TEST(IndexList, ReadsAsIfEveryRemovalWereMadeInPlace) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    std::mt19937 rng(seed);
    IndexList list;
    Nodes model;
    const std::uint32_t kinds = seed == 1 ? 8 : 400;  // few nodes, each often repeated; or many
    for (int step = 0; step < 20000; ++step) {
      const NodeId n{static_cast<std::uint32_t>(rng() % kinds), 1};
      const std::uint32_t op = rng() % 16;
      if (op < 7) {
        list.push(n);
        model.push_back(n);
      } else if (op < 15) {
        const auto at = std::find(model.begin(), model.end(), n);
        EXPECT_EQ(list.remove(n), at != model.end());
        if (at != model.end()) model.erase(at);
      } else {
        ASSERT_EQ(as_nodes(list.view()), model) << "seed " << seed << " step " << step;
      }
      ASSERT_EQ(list.size(), model.size());
      ASSERT_EQ(list.empty(), model.empty());
    }
    EXPECT_EQ(as_nodes(list.view()), model);
    EXPECT_EQ(Nodes(list.begin(), list.end()), model);
  }
}

TEST(IndexList, EmptyingALongListRemovesItsKey) {
  LookupIndex index;
  for (std::uint32_t i = 0; i < 1000; ++i) DocumentStore::push_index_entry(index, "k", NodeId{i, 1});
  for (std::uint32_t i = 0; i < 999; ++i) DocumentStore::remove_index_entry(index, "k", NodeId{i, 1});
  ASSERT_EQ(index.count("k"), 1u);
  EXPECT_EQ(as_nodes(index.at("k").view()), (Nodes{NodeId{999, 1}}));
  DocumentStore::remove_index_entry(index, "k", NodeId{5, 1});  // gone already: no change
  EXPECT_EQ(index.at("k").size(), 1u);
  DocumentStore::remove_index_entry(index, "k", NodeId{999, 1});
  EXPECT_EQ(index.count("k"), 0u);
}

// The same operations on two copies of one parsed document: `each` builds an index only
// when it is first needed, `all` builds all three whenever any of them would be needed (what
// the store did before building them one by one). Every index ends with the same lists; a
// class list may hold its elements in another order (every lookup sorts class hits), the
// id and tag lists in the same one.
TEST(LookupIndexes, BuiltOneByOneTheyHoldWhatBuildingAllAtOnceGives) {
  const char* html =
      "<div id=a class='x y'><p id=b class=x>t</p><p ID=a></p></div><section class='y z'><b id=a></b></section>";
  const std::vector<std::string> names = {"id", "ID", "class", "CLASS", "title"};
  const std::vector<std::string> values = {"a", "b", "x", "x y", "z y", ""};
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    DocumentStore each = *parser::parse_html_document(html);
    DocumentStore all = *parser::parse_html_document(html);
    auto build_all = [&] {
      (void)all.id_index();
      (void)all.class_index();
      (void)all.tag_index();
    };
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Nodes elements;
    for (std::uint32_t i = 0; i < each.slot_count(); ++i)
      if (each.slot(i).kind == NodeKind::Element) elements.push_back(id_at(i));
    for (int step = 0; step < 60; ++step) {
      const NodeId e = elements[pick(elements.size())];
      const std::string& name = names[pick(names.size())];
      const std::string& value = values[pick(values.size())];
      switch (pick(9)) {
        case 0: {  // a new element with attributes, as a fragment parse makes one
          const std::vector<AttributeInit> attributes = {{"class", value}, {"id", values[pick(values.size())]}};
          const NodeId made = each.create_element_with_attributes("i", attributes);
          ASSERT_EQ(all.create_element_with_attributes("i", attributes), made);
          elements.push_back(made);
          break;
        }
        case 1: {
          build_all();
          const bool deep = pick(2) == 0;
          const NodeId copy = *each.clone_node(e, deep);
          ASSERT_EQ(*all.clone_node(e, deep), copy);
          elements.push_back(copy);
          break;
        }
        case 2:
          build_all();
          ASSERT_TRUE(each.remove_attribute(e, name));
          ASSERT_TRUE(all.remove_attribute(e, name));
          break;
        case 3:
          build_all();
          ASSERT_TRUE(each.set_attribute_ns(e, "urn:n", "n", name == "ID" ? "id" : "class", value));
          ASSERT_TRUE(all.set_attribute_ns(e, "urn:n", "n", name == "ID" ? "id" : "class", value));
          break;
        case 4: {  // a read of one index, which builds that one only in `each`
          build_all();
          const std::size_t which = pick(3);
          if (which == 0) EXPECT_EQ(each.elements_by_id(value), all.elements_by_id(value));
          else if (which == 1)
            EXPECT_EQ(*each.elements_by_class_name(each.document(), value),
                      *all.elements_by_class_name(all.document(), value));
          else
            EXPECT_EQ(as_nodes(each.indexed_elements_by_tag_name("p")),
                      as_nodes(all.indexed_elements_by_tag_name("p")));
          break;
        }
        default:
          build_all();
          ASSERT_TRUE(each.set_attribute(e, name, value));
          ASSERT_TRUE(all.set_attribute(e, name, value));
          break;
      }
    }
    ASSERT_EQ(check_store_invariants(each), std::nullopt);
    for (const auto& [index_of, what] : {std::pair{&DocumentStore::id_index, "id"},
                                         {&DocumentStore::class_index, "class"},
                                         {&DocumentStore::tag_index, "tag"}}) {
      const LookupIndex& got = (each.*index_of)();
      const LookupIndex& want = (all.*index_of)();
      ASSERT_EQ(got.size(), want.size()) << what << " index, seed " << seed;
      for (const auto& [key, list] : want) {
        const auto it = got.find(key);
        ASSERT_NE(it, got.end()) << what << " index lacks " << key << ", seed " << seed;
        Nodes got_list = as_nodes(it->second.view());
        Nodes want_list = as_nodes(list.view());
        if (index_of == &DocumentStore::class_index) {
          const auto by_slot = [](NodeId a, NodeId b) { return a.index < b.index; };
          std::sort(got_list.begin(), got_list.end(), by_slot);
          std::sort(want_list.begin(), want_list.end(), by_slot);
        }
        EXPECT_EQ(got_list, want_list) << what << " index, key " << key << ", seed " << seed;
      }
    }
  }
}

// A parse that no query follows leaves all three indexes waiting; a query builds only its
// own, a change of `id` the id index, and a change of `class` nothing: the class index is
// built when read, from the values of then.
TEST(LookupIndexes, EachIndexIsBuiltOnlyWhenFirstNeeded) {
  DocumentStore store = *parser::parse_html_document("<p id=a class=c><b class=c>");
  EXPECT_EQ(store.memory_signature().indexes_deferred, 7u);
  EXPECT_EQ(store.indexed_elements_by_tag_name("p").size(), 1u);
  EXPECT_EQ(store.memory_signature().indexes_deferred, 3u);
  const NodeId p = store.indexed_elements_by_tag_name("p")[0];
  const NodeId b = store.indexed_elements_by_tag_name("b")[0];
  ASSERT_TRUE(store.set_attribute(p, "title", "t"));
  ASSERT_TRUE(store.set_attribute(p, "class", "d c"));
  ASSERT_TRUE(store.remove_attribute(b, "class"));
  EXPECT_EQ(store.memory_signature().indexes_deferred, 3u);
  ASSERT_TRUE(store.set_attribute(p, "id", "e"));
  EXPECT_EQ(store.memory_signature().indexes_deferred, 2u);
  EXPECT_TRUE(store.elements_by_id("a").empty());
  EXPECT_EQ(store.elements_by_id("e"), (Nodes{p}));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_class("c")), (Nodes{p}));
  EXPECT_EQ(as_nodes(store.indexed_elements_by_class("d")), (Nodes{p}));
  EXPECT_EQ(store.memory_signature().indexes_deferred, 0u);
  EXPECT_EQ(check_store_invariants(store), std::nullopt);
  // Another spelling of `class` is indexed by the attribute operations alone: it builds the index.
  DocumentStore other = *parser::parse_html_document("<p class=c>");
  const NodeId q = other.indexed_elements_by_tag_name("p")[0];
  ASSERT_TRUE(other.set_attribute(q, "CLASS", "x"));
  EXPECT_EQ(other.memory_signature().indexes_deferred, 1u);
  EXPECT_EQ(as_nodes(other.indexed_elements_by_class("x")), (Nodes{q}));
}

// A long list with entries that share a text (one local name in several namespaces),
// changed at random with a lean towards its front: order, values and the lookups by text
// (the first entry of it) match a plain list.
TEST(AttributePositions, LongListsKeepOrderAndFirstOfEachTextThroughRemovalsAtEitherEnd) {
  struct Entry {
    std::string ns, local, value;
  };
  const std::vector<std::string> spaces = {"", "urn:a", "urn:b"};
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    DocumentStore store = DocumentStore::new_empty_document();
    const NodeId el = store.create_element("div");
    std::vector<Entry> model;
    std::mt19937 rng(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    for (int step = 0; step < 4000; ++step) {
      const std::string ns = spaces[pick(spaces.size())];
      std::string local = "n" + std::to_string(pick(48));
      // Half of the removals take the first or last entry's name.
      if (!model.empty() && pick(4) == 0) local = pick(2) ? model.front().local : model.back().local;
      const std::string value = std::to_string(step);
      const auto by_text = [&](const Entry& e) { return e.local == local; };
      const auto by_both = [&](const Entry& e) { return e.local == local && e.ns == ns; };
      const std::size_t op = pick(8);
      if (op < 3) {
        ASSERT_TRUE(store.remove_attribute(el, local));
        if (const auto at = std::find_if(model.begin(), model.end(), by_text); at != model.end()) model.erase(at);
      } else if (op < 5 && !ns.empty()) {
        ASSERT_TRUE(store.remove_attribute_ns(el, ns, local));
        if (const auto at = std::find_if(model.begin(), model.end(), by_both); at != model.end()) model.erase(at);
      } else if (op < 6 || ns.empty()) {
        ASSERT_TRUE(store.set_attribute(el, local, value));
        if (const auto at = std::find_if(model.begin(), model.end(), by_text); at != model.end()) at->value = value;
        else model.push_back({"", local, value});
      } else {
        ASSERT_TRUE(store.set_attribute_ns(el, ns, "p", local, value));
        if (const auto at = std::find_if(model.begin(), model.end(), by_both); at != model.end()) at->value = value;
        else model.push_back({ns, local, value});
      }
      if (step % 50 != 0) continue;
      const auto records = *store.attribute_records(el);
      ASSERT_EQ(records.size(), model.size()) << "seed " << seed << " step " << step;
      const ElementData data = *store.element_data(el);
      for (std::size_t i = 0; i < model.size(); ++i) {
        const NameInfo info = store.attribute_name_info(records[i].name);
        ASSERT_EQ(info.local, model[i].local) << "seed " << seed << " step " << step << " at " << i;
        ASSERT_EQ(info.namespace_uri, model[i].ns) << "seed " << seed << " step " << step << " at " << i;
        ASSERT_EQ(data.attributes[i].value, model[i].value) << "seed " << seed << " step " << step << " at " << i;
      }
      for (std::size_t k = 0; k < 48; ++k) {
        const std::string name = "n" + std::to_string(k);
        const auto first = std::find_if(model.begin(), model.end(), [&](const Entry& e) { return e.local == name; });
        const auto got = *store.get_attribute(el, name);
        ASSERT_EQ(got, first == model.end() ? std::optional<std::string>() : std::optional<std::string>(first->value))
            << "seed " << seed << " step " << step << " name " << name;
      }
    }
  }
}

}  // namespace
}  // namespace nc
