// The lookup indexes, the document pointers, attribute operations and element lookups.
#include <algorithm>

#include "document/document_store.h"

namespace nc {

std::vector<std::string_view> class_tokens(std::string_view value) {
  std::vector<std::string_view> tokens;
  std::size_t i = 0;
  const std::size_t n = value.size();
  while (i < n) {
    while (i < n && is_ascii_whitespace(value[i])) ++i;
    const std::size_t start = i;
    while (i < n && !is_ascii_whitespace(value[i])) ++i;
    if (i > start) {
      const std::string_view token = value.substr(start, i - start);
      if (std::find(tokens.begin(), tokens.end(), token) == tokens.end()) tokens.push_back(token);
    }
  }
  return tokens;
}

void DocumentStore::push_index_entry(LookupIndex& index, std::string_view key, NodeId node) {
  auto it = index.find(key);
  if (it == index.end()) it = index.emplace(std::string(key), std::vector<NodeId>{}).first;
  it->second.push_back(node);
}

void DocumentStore::remove_index_entry(LookupIndex& index, std::string_view key, NodeId node) {
  auto it = index.find(key);
  if (it == index.end()) return;
  std::vector<NodeId>& list = it->second;
  // One occurrence only: an element with both `id` and `ID` of one value holds two
  // entries, and dropping one attribute must leave the other's entry in place.
  const auto pos = std::find(list.begin(), list.end(), node);
  if (pos == list.end()) return;
  list.erase(pos);
  if (list.empty()) index.erase(it);
}

void DocumentStore::push_class_index_entries(LookupIndex& index, std::string_view value, NodeId node) {
  for (std::string_view token : class_tokens(value)) push_index_entry(index, token, node);
}

void DocumentStore::remove_class_index_entries(LookupIndex& index, std::string_view value, NodeId node) {
  for (std::string_view token : class_tokens(value)) remove_index_entry(index, token, node);
}

void DocumentStore::index_node(NodeId node) {
  const ElementData* e = element_data(node);
  if (!e) return;
  push_index_entry(tag_index_, e->name, node);
  if (const std::string* id = e->attributes.get("id")) push_index_entry(id_index_, *id, node);
  if (const std::string* cls = e->attributes.get("class")) push_class_index_entries(class_index_, *cls, node);
}

static std::span<const NodeId> index_view(const LookupIndex& index, std::string_view key) {
  const auto it = index.find(key);
  if (it == index.end()) return {};
  return it->second;
}

std::span<const NodeId> DocumentStore::indexed_elements_by_id(std::string_view id) const {
  return index_view(id_index_, id);
}

std::span<const NodeId> DocumentStore::indexed_elements_by_class(std::string_view token) const {
  return index_view(class_index_, token);
}

std::span<const NodeId> DocumentStore::indexed_elements_by_tag_name(std::string_view name) const {
  for (char c : name)
    if (c >= 'A' && c <= 'Z') return index_view(tag_index_, ascii_lowercase(name));
  return index_view(tag_index_, name);
}

void DocumentStore::refresh_document_pointers() {
  NodeId element = document_;
  if (is_valid(document_)) {
    for (std::uint32_t c = slots_[document_.index].first_child; c != no_slot; c = slots_[c].next_sibling) {
      if (c >= slots_.size()) break;
      if (slots_[c].kind == NodeKind::Element && element_at(c).name == "html") {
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
  std::uint32_t current = slots_[root.index].first_child;
  while (current != no_slot) {
    const NodeSlot& s = slots_[current];
    if (s.kind == NodeKind::Element && elements_[s.payload].name == name) return id_at(current);
    if (s.first_child != no_slot) {
      current = s.first_child;
      continue;
    }
    while (current != root.index && slots_[current].next_sibling == no_slot) current = slots_[current].parent;
    if (current == root.index) break;
    current = slots_[current].next_sibling;
  }
  return std::nullopt;
}

}  // namespace nc
