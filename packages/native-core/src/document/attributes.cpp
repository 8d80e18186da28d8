// The lookup indexes, the document pointers, attribute operations and element lookups.
#include <algorithm>
#include <unordered_set>

#include "document/document_store.h"

namespace nc {

std::vector<std::string_view> class_tokens(std::string_view value) {
  std::vector<std::string_view> tokens;
  for_each_class_token(value, [&](std::string_view token) { tokens.push_back(token); });
  return tokens;
}

void DocumentStore::push_index_entry(LookupIndex& index, std::string_view key, NodeId node) {
  auto it = index.find(key);
  if (it == index.end()) it = index.emplace(std::string(key), IndexList{}).first;
  it->second.push(node);
}

void DocumentStore::remove_index_entry(LookupIndex& index, std::string_view key, NodeId node) {
  auto it = index.find(key);
  if (it == index.end()) return;
  // One occurrence only: an element with both `id` and `ID` of one value holds two
  // entries, and dropping one attribute must leave the other's entry in place.
  if (it->second.remove(node) && it->second.empty()) index.erase(it);
}

void DocumentStore::push_class_index_entries(LookupIndex& index, std::string_view value, NodeId node) {
  for_each_class_token(value, [&](std::string_view token) { push_index_entry(index, token, node); });
}

void DocumentStore::remove_class_index_entries(LookupIndex& index, std::string_view value, NodeId node) {
  for_each_class_token(value, [&](std::string_view token) { remove_index_entry(index, token, node); });
}

IndexList& DocumentStore::tag_list(std::uint32_t name) const {
  if (tag_lists_.size() <= name) tag_lists_.resize(std::size_t{name} + 1, nullptr);
  IndexList*& list = tag_lists_[name];
  // Entries of the tag index are never erased, so the list's address holds.
  if (!list) list = &tag_index_.try_emplace(std::string(names_.text(name))).first->second;
  return *list;
}

void DocumentStore::index_tag(std::uint32_t name, NodeId node) const { tag_list(name).push(node); }

void DocumentStore::index_node(NodeId node) {
  const std::uint8_t built = static_cast<std::uint8_t>(~deferred_indexes_ & (Index::Id | Index::Class | Index::Tag));
  if (built == 0 || !is_element(node)) return;
  index_element(node.index, built);
}

void DocumentStore::defer_indexes() {
  if (id_index_.empty() && class_index_.empty() && tag_index_.empty())
    deferred_indexes_ = Index::Id | Index::Class | Index::Tag;
}

// One pass in slot order gives each list the order that entering every element as it was
// made would have: slots are only appended, and an index waits only while nothing has
// changed what it would hold (ensure_index runs before any such change).
void DocumentStore::build_index(Index which) const {
  try {
    if (which == Index::Tag) {
      // Every list sized once: growing each entry by entry costs more than counting first.
      std::vector<std::uint32_t> counts(names_.size());
      for (const ElementRecord& e : elements_) ++counts[e.name];
      for (std::uint32_t name = 0; name < counts.size(); ++name)
        if (counts[name] != 0) tag_list(name).reserve_more(counts[name]);
    }
    for (std::uint32_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].kind == NodeKind::Element) index_element(i, which);
  } catch (...) {  // out of memory: no half-built index stays behind
    (which == Index::Id ? id_index_ : which == Index::Class ? class_index_ : tag_index_).clear();
    if (which == Index::Tag) tag_lists_.clear();
    throw;
  }
  deferred_indexes_ &= static_cast<std::uint8_t>(~which);
}

void DocumentStore::index_element(std::uint32_t index, std::uint8_t which) const {
  const NodeId node = id_at(index);
  const ElementRecord& e = elements_[slots_[index].payload];
  if (which & Index::Tag) index_tag(e.name, node);
  if (e.attribute_count == 0) return;
  if (which & Index::Id) {
    for (std::uint32_t i = 0; i < e.attribute_count; ++i) {
      const AttributeRecord& a = attributes_[e.first_attribute + i];
      if (names_.canonical(a.name) == id_name) push_index_entry(id_index_, texts_.view(a.value), node);
    }
  }
  if (which & Index::Class) {
    for (std::uint32_t i = 0; i < e.attribute_count; ++i) {
      const AttributeRecord& a = attributes_[e.first_attribute + i];
      if (names_.canonical(a.name) == class_name) push_class_index_entries(class_index_, texts_.view(a.value), node);
    }
  }
}

static std::span<const NodeId> index_view(const LookupIndex& index, std::string_view key) {
  const auto it = index.find(key);
  if (it == index.end()) return {};
  return it->second.view();
}

std::span<const NodeId> DocumentStore::indexed_elements_by_id(std::string_view id) const {
  ensure_index(Index::Id);
  return index_view(id_index_, id);
}

std::span<const NodeId> DocumentStore::indexed_elements_by_class(std::string_view token) const {
  ensure_index(Index::Class);
  return index_view(class_index_, token);
}

std::span<const NodeId> DocumentStore::indexed_elements_by_tag_name(std::string_view name) const {
  ensure_index(Index::Tag);
  for (char c : name)
    if (c >= 'A' && c <= 'Z') return index_view(tag_index_, ascii_lowercase(name));
  return index_view(tag_index_, name);
}

void DocumentStore::refresh_document_pointers() {
  NodeId element = document_;
  if (is_valid(document_)) {
    for (std::uint32_t c = slots_[document_.index].first_child; c != no_slot; c = slots_[c].next_sibling) {
      if (c >= slots_.size()) break;
      if (slots_[c].kind == NodeKind::Element && element_name_at(c) == "html") {
        element = id_at(c);
        break;
      }
    }
  }
  document_element_ = element;
  head_ = first_descendant_by_tag(element, "head").value_or(element);
  body_ = first_descendant_by_tag(element, "body").value_or(element);
}

std::optional<NodeId> DocumentStore::first_descendant_by_tag(NodeId root, std::string_view name) const {
  if (!is_valid(root)) return std::nullopt;
  std::optional<NodeId> found;
  walk_descendants(root.index, [&](std::uint32_t current) {
    const NodeSlot& s = slots_[current];
    if (s.kind == NodeKind::Element && names_.text(elements_[s.payload].name) == name) found = id_at(current);
    return found.has_value();
  });
  return found;
}

// --- attributes -------------------------------------------------------------------

namespace {

// Keeps the first occurrence of every node, in order. Repeats come from an
// element that carries two spellings of `id` or `class` with the same value.
void drop_repeated_nodes(std::vector<NodeId>& nodes) {
  if (nodes.size() < 2) return;
  if (nodes.size() <= 16) {
    std::size_t kept = 0;
    for (NodeId n : nodes)
      if (std::find(nodes.begin(), nodes.begin() + kept, n) == nodes.begin() + kept) nodes[kept++] = n;
    nodes.resize(kept);
    return;
  }
  std::unordered_set<std::uint32_t> seen;
  seen.reserve(nodes.size());
  std::erase_if(nodes, [&](NodeId n) { return !seen.insert(n.index).second; });
}

// A set of slot indices, for the walks that test membership per node.
class SlotSet {
 public:
  explicit SlotSet(std::span<const NodeId> nodes) {
    indices_.reserve(nodes.size());
    for (NodeId n : nodes) indices_.push_back(n.index);
    std::sort(indices_.begin(), indices_.end());
    indices_.erase(std::unique(indices_.begin(), indices_.end()), indices_.end());
  }
  bool contains(std::uint32_t index) const { return std::binary_search(indices_.begin(), indices_.end(), index); }

 private:
  std::vector<std::uint32_t> indices_;
};

enum class Scope : std::uint8_t { Inside, Outside, OverBudget };

// Whether a strict ancestor of `node` is `scope`, by a walk of parent links. Each
// step spends one unit of `budget`: with many hits deep in a tree these walks
// cost depth x hits, so the callers stop at a budget of about one pass over the
// store and fall back to a single walk of the scope subtree.
StoreResult<Scope> below(const DocumentStore& store, NodeId node, NodeId scope, std::size_t& budget) {
  NC_TRY_VOID(store.validate(node));
  for (std::uint32_t p = store.slot(node).parent; p != no_slot; p = store.slot(p).parent) {
    if (p == scope.index) return Scope::Inside;
    if (budget == 0) return Scope::OverBudget;
    --budget;
    NC_TRY_VOID(store.validate(id_at(p)));
  }
  return Scope::Outside;
}

std::size_t walk_budget(const DocumentStore& store) { return store.slot_count() + 1024; }

// The first node of the subtree of `root` (root included) in preorder that is in `set`.
std::optional<NodeId> first_in_subtree(const DocumentStore& store, std::uint32_t root, const SlotSet& set) {
  if (set.contains(root)) return id_at(root);
  std::optional<NodeId> first;
  store.walk_descendants(root, [&](std::uint32_t slot) {
    if (set.contains(slot)) first = id_at(slot);
    return first.has_value();
  });
  return first;
}

}  // namespace

StoreResult<std::optional<std::string>> DocumentStore::get_attribute(NodeId node, std::string_view name) const {
  const auto e = element_data(node);
  if (!e) return std::unexpected(StoreError::invalid_node(node));
  if (const auto value = e->attributes.get(name)) return std::optional<std::string>(*value);
  return std::optional<std::string>();
}

StoreResult<void> DocumentStore::set_attribute(NodeId node, std::string_view name, std::string_view value) {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  // The attribute list is case-sensitive, index upkeep is not: `ID` and `id` are
  // two attributes, and each keeps its own index entry.
  // An existing entry keeps its position and its stored name and takes the new value.
  const std::uint32_t name_id = names_.intern(name);
  return write_attribute(node, attribute_position(slots_[node.index].payload, name_id), name_id, name, value);
}

// Whether a change to the attribute named `name` changes the id index; a waiting one is
// built first, from the attributes as they are before the change, so that its lists keep
// the order in which elements received their ids.
bool DocumentStore::id_upkeep(std::string_view name) {
  if (!equals_ascii_lowercase(name, "id")) return false;
  ensure_index(Index::Id);
  return true;
}

// The same for the class index, except that a waiting one goes on waiting through changes
// of attributes named exactly "class": its build reads those as they are then. Only the
// order of its lists differs (slot order, not the order of the changes), which no lookup
// shows, as every one puts class hits in document order. Other spellings ("CLASS") are
// entered by the attribute operations only, so they build it.
bool DocumentStore::class_upkeep(std::string_view name) {
  if (!equals_ascii_lowercase(name, "class")) return false;
  if (name == "class" && (deferred_indexes_ & Index::Class)) return false;
  ensure_index(Index::Class);
  return true;
}

StoreResult<void> DocumentStore::write_attribute(NodeId node, std::optional<std::uint32_t> at, std::uint32_t name_id,
                                                 std::string_view name, std::string_view value) {
  const bool is_class = class_upkeep(name);
  const bool is_id = id_upkeep(name);
  const StringRef stored = store_text(value);
  const std::string_view key = texts_.view(stored);
  const std::uint32_t record = slots_[node.index].payload;
  ElementRecord& e = elements_[record];
  std::optional<std::string_view> previous;
  if (at) {
    StringRef& slot = attributes_[e.first_attribute + *at].value;
    previous = texts_.view(slot);
    drop_text(slot);
    slot = stored;
  } else {
    append_attribute(e, AttributeRecord{name_id, stored});
    attribute_positions_.appended(record, name_id, e.attribute_count - 1, names_);
  }
  if (!is_class && !is_id) return {};
  if (previous && *previous == key) return {};
  if (is_class) {
    if (previous) remove_class_index_entries(class_index_, *previous, node);
    push_class_index_entries(class_index_, key, node);
  } else {
    if (previous) remove_index_entry(id_index_, *previous, node);
    push_index_entry(id_index_, key, node);
  }
  return {};
}

StoreResult<void> DocumentStore::remove_attribute(NodeId node, std::string_view name) {
  if (!is_element(node)) return std::unexpected(StoreError::invalid_node(node));
  const std::optional<std::uint32_t> name_id = names_.find(name);
  if (!name_id) return {};
  const std::uint32_t record = slots_[node.index].payload;
  const auto at = attribute_position(record, *name_id);
  if (!at) return {};
  erase_attribute(node, *at, name);
  return {};
}

void DocumentStore::erase_attribute(NodeId node, std::uint32_t at, std::string_view name) {
  const bool is_class = class_upkeep(name);
  const bool is_id = id_upkeep(name);
  const std::uint32_t record = slots_[node.index].payload;
  ElementRecord& e = elements_[record];
  attribute_positions_.removed(record, attribute_records(e), at, names_);
  const StringRef removed_ref = attributes_[e.first_attribute + at].value;
  const std::optional<std::string_view> removed = texts_.view(removed_ref);
  if (at < e.attribute_count - 1 - at) {
    // Nearer the front: the entries before it move down one place and the list starts one
    // later, so that emptying a long list from the front is not quadratic.
    for (std::uint32_t i = at; i > 0; --i) attributes_[e.first_attribute + i] = attributes_[e.first_attribute + i - 1];
    ++e.first_attribute;
  } else {
    for (std::uint32_t i = at + 1; i < e.attribute_count; ++i)
      attributes_[e.first_attribute + i - 1] = attributes_[e.first_attribute + i];
  }
  --e.attribute_count;
  drop_text(removed_ref);
  ++dead_attribute_entries_;
  if (is_class) remove_class_index_entries(class_index_, *removed, node);
  else if (is_id) remove_index_entry(id_index_, *removed, node);
}

StoreResult<std::vector<std::string>> DocumentStore::attribute_names(NodeId node) const {
  const auto e = element_data(node);
  if (!e) return std::unexpected(StoreError::invalid_node(node));
  std::vector<std::string> names;
  names.reserve(e->attributes.size());
  for (const Attribute& a : e->attributes) names.emplace_back(a.name);
  return names;
}

// --- element lookups ----------------------------------------------------------------

StoreResult<std::optional<NodeId>> DocumentStore::element_by_id(NodeId scope, std::string_view id) const {
  NC_TRY_VOID(validate(scope));
  const std::span<const NodeId> hits = indexed_elements_by_id(id);
  if (hits.empty()) return std::nullopt;
  std::vector<NodeId> candidates;
  std::size_t budget = walk_budget(*this);
  for (NodeId hit : hits) {
    if (hit == scope) {
      candidates.push_back(hit);
      continue;
    }
    const Scope where = NC_TRY(below(*this, hit, scope, budget));
    if (where == Scope::OverBudget) {
      // The first hit met by a preorder walk of the scope is the answer.
      for (NodeId h : hits) NC_TRY_VOID(validate(h));
      return first_in_subtree(*this, scope.index, SlotSet(hits));
    }
    if (where == Scope::Inside) candidates.push_back(hit);
  }
  if (candidates.empty()) return std::nullopt;
  if (candidates.size() == 1) return candidates.front();
  // All candidates lie in the scope, so one walk from it stops at the first of them.
  return first_in_subtree(*this, scope.index, SlotSet(candidates));
}

std::vector<NodeId> DocumentStore::elements_by_id(std::string_view id) const {
  const std::span<const NodeId> hits = indexed_elements_by_id(id);
  std::vector<NodeId> nodes(hits.begin(), hits.end());
  drop_repeated_nodes(nodes);
  return nodes;
}

StoreResult<std::vector<NodeId>> DocumentStore::elements_by_name(NodeId root, std::string_view name) const {
  std::vector<NodeId> found;
  NC_TRY_VOID(collect_descendant_elements_matching(root, found, [&](NodeId, const ElementData& e) {
    const auto value = e.attributes.get("name");
    return value && *value == name;
  }));
  return found;
}

StoreResult<std::vector<NodeId>> DocumentStore::elements_by_class_name(NodeId root, std::string_view names) const {
  NC_TRY_VOID(validate(root));
  const std::vector<std::string_view> tokens = class_tokens(names);
  std::vector<NodeId> found;
  if (tokens.empty() || class_index().empty()) return found;
  // Drive from the rarest token; the others are checked on each candidate's own value.
  std::span<const NodeId> hits = indexed_elements_by_class(tokens.front());
  for (std::size_t i = 1; i < tokens.size() && !hits.empty(); ++i) {
    const std::span<const NodeId> list = indexed_elements_by_class(tokens[i]);
    if (list.size() < hits.size()) hits = list;
  }
  if (hits.empty()) return found;
  auto qualifies = [&](const ElementData& e) {
    const auto value = e.attributes.get("class");
    if (!value) return false;
    if (tokens.size() <= 8) {
      for (std::string_view token : tokens)
        if (!has_whitespace_token(*value, token)) return false;
      return true;
    }
    // Many tokens asked for: one pass over the value, not one per token.
    TokenSet present;
    for_each_class_token(*value, [&](std::string_view token) { present.insert(token); });
    for (std::string_view token : tokens)
      if (!present.contains(token)) return false;
    return true;
  };
  std::size_t budget = walk_budget(*this);
  for (NodeId hit : hits) {
    const Scope where = NC_TRY(below(*this, hit, root, budget));
    if (where == Scope::OverBudget) {
      // Many hits deep below the root: one walk of the root's subtree, which
      // yields document order and visits every element once.
      for (NodeId h : hits) NC_TRY_VOID(validate(h));
      const SlotSet set(hits);
      found.clear();
      NC_TRY_VOID(collect_descendant_elements_matching(
          root, found, [&](NodeId id, const ElementData& e) { return set.contains(id.index) && qualifies(e); }));
      return found;
    }
    if (where == Scope::Inside) {
      const auto e = element_data(hit);
      if (e && qualifies(*e)) found.push_back(hit);
    }
  }
  NC_TRY_VOID(sort_nodes_in_document_order(root, found));
  // The sort puts repeats of a node next to each other.
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return found;
}

}  // namespace nc
