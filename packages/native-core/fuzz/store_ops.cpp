// Fuzz target: a random sequence of store operations (create, append, insert, remove,
// replace, list appends, fragments, clone, set / remove attributes, text content,
// normalize). After every step the store's invariants hold, and the tree links and the id
// and class index lists equal a model kept beside the store: links replayed by the plain
// list operations the mutations stand for, index lists by the upkeep rules of attribute
// changes and element creation. A failed operation must leave links and indexes as they were.
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "document/invariants.h"
#include "fuzz_input.h"

namespace {

using nc::DocumentStore;
using nc::no_slot;
using nc::NodeId;

// Drives a DocumentStore through up to 64 operations picked by the input and keeps this model in
// step with it. An operation is either replayed on the model as plain list edits or, where that
// would be too involved, followed by reading the links back from the store; compare() then demands
// equality. The index lists are never read back: they change only through new slots and attribute
// edits, so an element taken out of the tree keeps its entries. The snapshots of a step must be
// taken before its operation runs.
struct Model {
  std::vector<std::uint32_t> parent;
  std::vector<std::vector<std::uint32_t>> children;
  std::map<std::string, std::vector<std::uint32_t>> ids, classes;
};

// Only the first argument is folded, so word must be given in lowercase: ("ID", "id") matches,
// ("id", "ID") does not.
bool same_word(std::string_view a, std::string_view word) {  // ASCII case-insensitive
  if (a.size() != word.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    if (c != word[i]) return false;
  }
  return true;
}

// Appends without looking for duplicates, so a list keeps the order in which entries were made and
// may name one slot twice.
void push(std::map<std::string, std::vector<std::uint32_t>>& index, std::string_view key, std::uint32_t n) {
  index[std::string(key)].push_back(n);
}
// One occurrence: an element whose `id` and `ID` hold one value has two entries, and
// dropping one attribute leaves the other's entry.
void remove(std::map<std::string, std::vector<std::uint32_t>>& index, std::string_view key, std::uint32_t n) {
  auto it = index.find(std::string(key));
  if (it == index.end()) return;
  auto at = std::find(it->second.begin(), it->second.end(), n);
  if (at == it->second.end()) return;
  it->second.erase(at);
  // An emptied key has to go, because compare() checks the number of keys against the store's
  // index.
  if (it->second.empty()) index.erase(it);
}
// Splitting is left to nc::class_tokens, so the model has no opinion of its own on white space or
// repeated words in a value such as " a  a ".
void push_classes(Model& m, std::string_view value, std::uint32_t n) {
  for (std::string_view t : nc::class_tokens(value)) push(m.classes, t, n);
}
// Takes out one entry per token and so exactly undoes push_classes for the same value.
void remove_classes(Model& m, std::string_view value, std::uint32_t n) {
  for (std::string_view t : nc::class_tokens(value)) remove(m.classes, t, n);
}

// Links of the whole store, as the model holds them.
void read_links(const DocumentStore& s, Model& m) {
  // Overwrites what the model held, so a wrong link in the store is copied here and not noticed;
  // such steps rely on the invariant check instead.
  const std::size_t count = s.slot_count();
  m.parent.assign(count, no_slot);
  m.children.assign(count, {});
  for (std::uint32_t i = 0; i < count; ++i) {
    m.parent[i] = s.slot(i).parent;
    for (std::uint32_t c = s.slot(i).first_child; c != no_slot; c = s.slot(c).next_sibling) m.children[i].push_back(c);
  }
}

// New slots since `from`: their index entries, as element creation and cloning make them
// (the first exact `id` and `class`, then other spellings in attribute order).
void index_new_slots(const DocumentStore& s, Model& m, std::size_t from) {
  // Relies on new nodes getting indexes at the end: with 5 slots before a step and 7 after, slots
  // 5 and 6 are new.
  for (auto i = static_cast<std::uint32_t>(from); i < s.slot_count(); ++i) {
    if (s.slot(i).kind != nc::NodeKind::Element) continue;
    const nc::ElementData& e = s.element_at(i);
    if (const std::optional<std::string_view> v = e.attributes.get("id")) push(m.ids, *v, i);
    if (const std::optional<std::string_view> v = e.attributes.get("class")) push_classes(m, *v, i);
    for (const nc::Attribute& a : e.attributes) {
      // The exact spellings were handled above and are excluded here, so id="a" with ID="a" gives
      // two entries for the slot and not three.
      if (a.name != "id" && same_word(a.name, "id")) push(m.ids, a.value, i);
      else if (a.name != "class" && same_word(a.name, "class")) push_classes(m, a.value, i);
    }
  }
}

std::string describe(const std::vector<std::uint32_t>& v) {
  std::string out;
  for (std::uint32_t x : v) out += std::to_string(x) + " ";
  return out;
}

void compare(const DocumentStore& s, const Model& m, const char* step) {
  NC_FUZZ_CHECK_STORE(s);
  // Must come before the loop, which indexes the model by the store's slot numbers.
  NC_FUZZ_CHECK(m.parent.size() == s.slot_count(), std::string("slot count after ") + step);
  for (std::uint32_t i = 0; i < s.slot_count(); ++i) {
    std::vector<std::uint32_t> kids;
    for (std::uint32_t c = s.slot(i).first_child; c != no_slot; c = s.slot(c).next_sibling) kids.push_back(c);
    NC_FUZZ_CHECK(s.slot(i).parent == m.parent[i],
                  std::string("parent link after ") + step + " at " + std::to_string(i));
    NC_FUZZ_CHECK(kids == m.children[i], std::string("children after ") + step + " at " + std::to_string(i) + ": " +
                                             describe(kids) + "/ model " + describe(m.children[i]));
  }
  auto same_index = [&](const nc::LookupIndex& index, const std::map<std::string, std::vector<std::uint32_t>>& model,
                        const char* which) {
    // Equal key counts, together with finding each model key in the index, prove the key sets
    // equal; a stray key in the store shows up as a count mismatch.
    NC_FUZZ_CHECK(index.size() == model.size(), std::string(which) + " index key count after " + step);
    for (const auto& [key, list] : model) {
      auto it = index.find(key);
      NC_FUZZ_CHECK(it != index.end(), std::string(which) + " index lacks key '" + key + "' after " + step);
      std::vector<std::uint32_t> got;
      for (NodeId id : it->second) got.push_back(static_cast<std::uint32_t>(id.index));
      // Order counts as well as membership, so an entry put back in the wrong place fails.
      NC_FUZZ_CHECK(got == list, std::string(which) + " index list for '" + key + "' after " + step + ": " +
                                     describe(got) + "/ model " + describe(list));
    }
  };
  same_index(s.id_index(), m.ids, "id");
  same_index(s.class_index(), m.classes, "class");
}

// The plain list edits a successful mutation stands for.
void model_detach(Model& m, std::uint32_t n) {
  // A node without a parent is left alone, as no_slot is not a valid index into children.
  if (m.parent[n] == no_slot) return;
  std::erase(m.children[m.parent[n]], n);
  m.parent[n] = no_slot;
}
void model_insert(Model& m, std::uint32_t parent, std::uint32_t n, std::uint32_t before) {
  // Detaching first makes moves within one parent work: with children 1 2 3, inserting 3 before 1
  // leaves 1 2 and then gives 3 1 2. Looking up the position earlier would leave an iterator that
  // the erase may invalidate.
  model_detach(m, n);
  auto& kids = m.children[parent];
  // A before that is not among the children also gives the end, so callers must not pass n itself:
  // it has just been detached.
  auto at = before == no_slot ? kids.end() : std::find(kids.begin(), kids.end(), before);
  kids.insert(at, n);
  m.parent[n] = parent;
}

constexpr const char* element_names[] = {"div", "p", "template", "span", "b", "DIV"};
constexpr const char* attribute_names[] = {"id", "class", "ID", "Class", "x", "name"};
constexpr const char* parser_attribute_names[] = {"id", "class", "x", "name"};
// Few values, so that elements often share a key and the order within its list is put to the test;
// some need splitting at spaces or a tab.
constexpr const char* values[] = {"a", "b", "a b", " a  a ", "", "b\tc", "c"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nc::fuzz::Input in(data, size);
  DocumentStore s = DocumentStore::make();
  Model m;
  read_links(s, m);
  index_new_slots(s, m, 0);
  compare(s, m, "creation");
  // The bound is one more than the slot count, so the draw can name a node that does not exist:
  // with 5 slots, index 5. That reaches the failure paths.
  auto node = [&] { return nc::id_at(in.below(static_cast<std::uint32_t>(s.slot_count()) + 1)); };
  auto optional_node = [&]() -> std::optional<NodeId> {
    if (in.below(4) == 0) return std::nullopt;
    return node();
  };
  auto value = [&] { return std::string(values[in.below(std::size(values))]); };
  for (std::uint32_t step = 0; step < 64 && !in.empty(); ++step) {
    const std::size_t before_count = s.slot_count();
    // A full copy, needed to show afterwards that a failed mutation changed no links.
    const Model before = m;
    bool ok = true;
    bool resync = false;  // links changed in ways the model does not replay
    const std::uint32_t op = in.below(16);
    switch (op) {
      case 0: (void)s.create_element(element_names[in.below(std::size(element_names))]); break;
      case 1: {
        // The parser hands over lowercase names only (other spellings come from setAttribute).
        const std::string a = parser_attribute_names[in.below(std::size(parser_attribute_names))], v = value(),
                          c = value();
        // The span takes the first 0, 1 or 2 entries. As a may itself be class, the list can hold
        // class twice.
        const nc::AttributeInit init[] = {{a, v}, {"class", c}};
        (void)s.create_element_with_attributes(element_names[in.below(std::size(element_names))],
                                               std::span(init, in.below(3)));
        break;
      }
      case 2: (void)(in.flag() ? s.create_text(value()) : s.create_comment(value())); break;
      case 3: (void)s.create_document_fragment(); break;
      case 4: {
        const NodeId p = node(), c = node();
        ok = s.append_child(p, c).has_value();
        if (ok) model_insert(m, p.index, c.index, no_slot);
        break;
      }
      case 5: {
        const NodeId p = node(), c = node();
        const std::optional<NodeId> r = optional_node();
        ok = s.insert_before(p, c, r).has_value();
        // Inserting a node before itself leaves it where it is, whereas model_insert would detach
        // it, miss it in the search and append it.
        if (ok && !(r && *r == c)) model_insert(m, p.index, c.index, r ? r->index : no_slot);
        break;
      }
      case 6: {
        const NodeId p = node(), c = node();
        ok = s.remove_child(p, c).has_value();
        if (ok) model_detach(m, c.index);
        break;
      }
      case 7: {
        const NodeId p = node(), n = node(), o = node();
        ok = s.replace_child(p, n, o).has_value();
        // Replacing a node by itself changes nothing; replaying it would insert and then detach
        // the same node. Otherwise o must stay until n is placed, since it marks the position.
        if (ok && n != o) {
          model_insert(m, p.index, n.index, o.index);
          model_detach(m, o.index);
        }
        break;
      }
      case 8: {
        const NodeId p = node();
        // Up to three nodes, which may repeat, not exist or include the parent itself.
        std::vector<NodeId> list(in.below(4));
        for (NodeId& n : list) n = node();
        auto r = in.flag() ? s.append_children(p, list) : s.replace_children(p, list);
        ok = r.has_value();
        // Set even on failure, so a failed call of this kind is checked by the invariants and the
        // index comparison, not against the old links.
        resync = true;
        break;
      }
      case 9: {
        const NodeId p = node(), f = node();
        ok = s.insert_document_fragment(p, f, optional_node()).has_value();
        resync = true;
        break;
      }
      case 10: ok = s.clear_children(node()).has_value(), resync = true; break;
      case 11:
        // Deep clones of the document double the store; keep runs quick.
        if (s.slot_count() < 4096) ok = s.clone_node(node(), in.flag()).has_value(), resync = true;
        break;
      case 12: {
        const NodeId n = node();
        const std::string name = attribute_names[in.below(std::size(attribute_names))], v = value();
        // The old value is copied out before the call, as afterwards the store no longer holds it
        // and the model could not tell which entries to drop.
        const std::optional<nc::ElementData> e = s.element_data(n);
        const std::optional<std::string> previous =
            e && e->attributes.get(name) ? std::optional<std::string>(std::string(*e->attributes.get(name)))
                                         : std::nullopt;
        ok = s.set_attribute(n, name, v).has_value();
        // Setting the same value again keeps the entry in place, while a new value moves it: with
        // a listing 3 5, giving slot 3 the id b and then a again yields 5 3.
        if (ok && !(previous && *previous == v)) {
          if (same_word(name, "class")) {
            // Tokens common to both values are dropped and added again, so going from "a b" to "a"
            // moves the element to the end of the list for a.
            if (previous) remove_classes(m, *previous, n.index);
            push_classes(m, v, n.index);
          } else if (same_word(name, "id")) {
            if (previous) remove(m.ids, *previous, n.index);
            push(m.ids, v, n.index);
          }
        }
        break;
      }
      case 13: {
        const NodeId n = node();
        const std::string name = attribute_names[in.below(std::size(attribute_names))];
        const std::optional<nc::ElementData> e = s.element_data(n);
        const std::optional<std::string> previous =
            e && e->attributes.get(name) ? std::optional<std::string>(std::string(*e->attributes.get(name)))
                                         : std::nullopt;
        ok = s.remove_attribute(n, name).has_value();
        // Removing an attribute that was not there may succeed, but it has no entry to drop.
        if (ok && previous) {
          if (same_word(name, "class")) remove_classes(m, *previous, n.index);
          else if (same_word(name, "id")) remove(m.ids, *previous, n.index);
        }
        break;
      }
      case 14: ok = s.set_text_content(node(), value()).has_value(), resync = true; break;
      case 15: {
        bool changed = false;
        ok = s.normalize_children(node(), changed).has_value();
        resync = true;
        break;
      }
    }
    // Operations that resync are exempt; the creating ones leave ok true and so do not come under
    // this check.
    if (!ok && !resync) NC_FUZZ_CHECK(s.slot_count() == before_count, "a failed operation created nodes");
    if (resync) {
      // Runs before the links are read, because after that the model equals the store by
      // construction and could not reveal a broken link.
      NC_FUZZ_CHECK_STORE(s);
      read_links(s, m);
    } else {
      // New slots enter the model with no parent and no children, so a creating operation that
      // linked its node anywhere would fail the comparison.
      m.parent.resize(s.slot_count(), no_slot);
      m.children.resize(s.slot_count());
    }
    // Has to follow the attribute cases and precede compare(): it adds the entries of elements
    // created or cloned in this step and touches no older slot.
    index_new_slots(s, m, before_count);
    compare(s, m, ("operation " + std::to_string(op) + (ok ? "" : " (failed)")).c_str());
    // compare() has just shown the store equal to m, so m being equal to the snapshot means the
    // store's own links are unchanged. Operations 4 to 7 are the link mutations that the model
    // replays.
    if (!ok && op >= 4 && op <= 7) {
      NC_FUZZ_CHECK(m.parent == before.parent && m.children == before.children, "a failed mutation changed links");
    }
  }
  return 0;
}
