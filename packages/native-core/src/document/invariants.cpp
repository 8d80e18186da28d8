#include "document/invariants.h"

#include <algorithm>
#include <unordered_map>

#include "document/store_internals.h"

namespace nc {
namespace {

std::string at(std::uint32_t index) { return " at slot " + std::to_string(index); }

// How many attributes of `e` named like `attr` (ignoring case) hold `key`
// (as the whole value, or as a class token when `tokens`).
std::size_t carriers(const ElementData& e, std::string_view attr, std::string_view key, bool tokens) {
  std::size_t n = 0;
  for (const Attribute& a : e.attributes) {
    if (!equals_ascii_lowercase(a.name, attr)) continue;
    if (tokens) {
      const auto t = class_tokens(a.value);
      n += std::find(t.begin(), t.end(), key) != t.end();
    } else {
      n += a.value == key;
    }
  }
  return n;
}

}  // namespace

std::optional<std::string> check_store_invariants(const DocumentStore& store) {
  const auto count = static_cast<std::uint32_t>(store.slot_count());
  // Slot 0 is the document (clones of it are other Document nodes, and any node, the
  // document too, may be linked under an element); the pointers name live nodes.
  if (count == 0 || store.slot(0).kind != NodeKind::Document) return std::string("slot 0 is not the document");
  if (store.document() != id_at(0)) return std::string("document pointer is not slot 0");
  for (NodeId p : {store.document_element(), store.head(), store.body()}) {
    if (!store.is_valid(p)) return "document pointer names no live node" + at(p.index);
    if (store.kind(p) != NodeKind::Element && store.kind(p) != NodeKind::Document)
      return "document pointer names neither an element nor the document" + at(p.index);
  }
  auto in_range = [&](std::uint32_t i) { return i == no_slot || i < count; };
  for (std::uint32_t i = 0; i < count; ++i) {
    const NodeSlot& s = store.slot(i);
    if (!in_range(s.parent) || !in_range(s.first_child) || !in_range(s.last_child) || !in_range(s.previous_sibling) ||
        !in_range(s.next_sibling))
      return "link out of range" + at(i);
    if ((s.first_child == no_slot) != (s.last_child == no_slot)) return "first/last child disagree" + at(i);
    if (s.parent == no_slot && (s.previous_sibling != no_slot || s.next_sibling != no_slot))
      return "root with siblings" + at(i);
    if (s.first_child != no_slot) {
      const NodeKind k = s.kind;
      if (k != NodeKind::Document && k != NodeKind::DocumentFragment && k != NodeKind::Element)
        return "children under a node that cannot have them" + at(i);
      std::uint32_t prev = no_slot;
      std::uint32_t c = s.first_child;
      std::uint32_t steps = 0;
      for (; c != no_slot; prev = c, c = store.slot(c).next_sibling) {
        if (++steps > count) return "cycle in a child chain" + at(i);
        if (store.slot(c).parent != i) return "child whose parent link differs" + at(c);
        if (store.slot(c).previous_sibling != prev) return "previous-sibling link differs" + at(c);
      }
      if (prev != s.last_child) return "last-child link differs" + at(i);
    }
  }
  // No cycles through parent links: walk up from every node, marking finished paths.
  std::vector<std::uint8_t> state(count, 0);  // 0 unseen, 1 on the current path, 2 done
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint32_t n = i;
    while (n != no_slot && state[n] == 0) {
      state[n] = 1;
      n = store.slot(n).parent;
    }
    if (n != no_slot && state[n] == 1) return "cycle through parent links" + at(n);
    for (n = i; n != no_slot && state[n] == 1; n = store.slot(n).parent) state[n] = 2;
  }
  // Index soundness: every entry names an element carrying the key, never more
  // often than it has attributes carrying it.
  struct Check {
    const LookupIndex* index;
    std::string_view attr;
    bool tokens;
  };
  for (const Check& c : {Check{&store.id_index(), "id", false}, Check{&store.class_index(), "class", true}}) {
    for (const auto& [key, list] : *c.index) {
      if (list.empty()) return "empty index list for key " + key;
      std::unordered_map<std::uint32_t, std::size_t> seen;
      for (NodeId id : list) {
        const std::optional<ElementData> e = store.element_data(id);
        if (!e) return "index entry for a non-element" + at(id.index);
        if (++seen[id.index] > carriers(*e, c.attr, key, c.tokens))
          return "index entry for key " + key + " not carried" + at(id.index);
      }
    }
  }
  std::unordered_map<std::uint32_t, std::size_t> tagged;
  for (const auto& [key, list] : store.tag_index()) {
    for (NodeId id : list) {
      const std::optional<ElementData> e = store.element_data(id);
      if (!e || e->name != key) return "tag index entry under the wrong name" + at(id.index);
      ++tagged[id.index];
    }
  }
  // Completeness: every element is in the tag index once, exact `id` and `class` attributes
  // are indexed, and exactly the elements named "template" own a content fragment of their own.
  std::unordered_map<std::uint32_t, std::uint32_t> content_owner;
  for (std::uint32_t i = 0; i < count; ++i) {
    if (store.slot(i).kind != NodeKind::Element) continue;
    if (tagged[i] == 0) return "element missing from the tag index" + at(i);
    if (tagged[i] > 1) return "element in the tag index more than once" + at(i);
    const ElementData& e = store.element_at(i);
    if ((e.name == "template") != e.template_content.has_value())
      return "template content present exactly for template elements" + at(i);
    if (e.template_content) {
      const NodeId c = *e.template_content;
      if (!store.is_valid(c) || store.kind(c) != NodeKind::DocumentFragment)
        return "template content that is not a fragment" + at(i);
      if (!content_owner.emplace(c.index, i).second) return "template content shared by two elements" + at(i);
    }
    const NodeId id = id_at(i);
    if (const std::optional<std::string_view> v = e.attributes.get("id")) {
      const auto list = StoreInternals::indexed_elements_by_id(store, *v);
      if (std::find(list.begin(), list.end(), id) == list.end()) return "id attribute not indexed" + at(i);
    }
    if (const std::optional<std::string_view> v = e.attributes.get("class")) {
      for (std::string_view token : class_tokens(*v)) {
        const auto list = store.indexed_elements_by_class(token);
        if (std::find(list.begin(), list.end(), id) == list.end()) return "class token not indexed" + at(i);
      }
    }
  }
  return std::nullopt;
}

}  // namespace nc
