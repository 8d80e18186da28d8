// Store creation, node factories, names, values and the doctype accessors.
#include "document/document_store.h"

namespace nc {

std::string to_message(const StoreError& error) {
  switch (error.kind) {
    case StoreError::Kind::InvalidNode: return "invalid node id " + debug_string(error.node);
    case StoreError::Kind::InvalidParent: return "invalid parent node id " + debug_string(error.node);
    case StoreError::Kind::HierarchyRequest: return "operation would create an invalid DOM hierarchy";
  }
  return "unknown store error";
}

DocumentStore DocumentStore::make() {
  DocumentStore store;
  const NodeId document = store.insert_node(NodeKind::Document);
  const NodeId html = store.create_element("html");
  const NodeId head = store.create_element("head");
  const NodeId body = store.create_element("body");
  store.link_last(document, html);
  store.link_last(html, head);
  store.link_last(html, body);
  store.document_ = document;
  store.document_element_ = html;
  store.head_ = head;
  store.body_ = body;
  return store;
}

DocumentStore DocumentStore::new_empty_document() {
  DocumentStore store;
  const NodeId document = store.insert_node(NodeKind::Document);
  store.document_ = store.document_element_ = store.head_ = store.body_ = document;
  return store;
}

NodeId DocumentStore::add_slot(NodeKind kind, std::uint32_t payload) {
  const auto index = static_cast<std::uint32_t>(slots_.size());
  NC_CHECK(index != no_slot, "node store is full");
  NodeSlot slot;
  slot.kind = kind;
  slot.payload = payload;
  slots_.push_back(slot);
  return id_at(index);
}

NodeId DocumentStore::insert_node(NodeKind kind) {
  NC_CHECK(kind == NodeKind::Document || kind == NodeKind::DocumentFragment, "node kind needs a payload");
  return add_slot(kind, 0);
}

NodeId DocumentStore::insert_node(NodeKind kind, std::string data) {
  NC_CHECK(kind == NodeKind::Text || kind == NodeKind::Comment, "character data for a non-text kind");
  text_bytes_ += data.capacity();
  character_data_.push_back(std::move(data));
  return add_slot(kind, static_cast<std::uint32_t>(character_data_.size() - 1));
}

NodeId DocumentStore::insert_node(DoctypeData doctype) {
  doctypes_.push_back(std::move(doctype));
  return add_slot(NodeKind::Doctype, static_cast<std::uint32_t>(doctypes_.size() - 1));
}

NodeId DocumentStore::insert_node(ElementData element) {
  text_bytes_ += element.name.size();
  for (const Attribute& a : element.attributes) text_bytes_ += a.name.size() + a.value.size();
  elements_.push_back(std::move(element));
  return add_slot(NodeKind::Element, static_cast<std::uint32_t>(elements_.size() - 1));
}

NodeId DocumentStore::create_element(std::string_view name) {
  const NodeId id = insert_node(ElementData::make(name));
  index_node(id);
  ensure_template_content(id);
  return id;
}

NodeId DocumentStore::create_element_with_attributes(std::string_view name,
                                                     std::span<const AttributeInit> attributes) {
  ElementData data = ElementData::make(name);
  data.attributes.reserve(attributes.size());
  for (const AttributeInit& a : attributes) {
    if (a.name.find_first_of("\"'") != std::string_view::npos) continue;
    data.attributes.insert(std::string(a.name), std::string(a.value));
  }
  const NodeId id = insert_node(std::move(data));
  index_node(id);
  ensure_template_content(id);
  return id;
}

const std::string* DocumentStore::character_data(NodeId id) const {
  if (!is_valid(id)) return nullptr;
  const NodeSlot& s = slots_[id.index];
  if (s.kind != NodeKind::Text && s.kind != NodeKind::Comment) return nullptr;
  return &character_data_[s.payload];
}

const DoctypeData* DocumentStore::doctype_data(NodeId id) const {
  if (!is_valid(id) || slots_[id.index].kind != NodeKind::Doctype) return nullptr;
  return &doctypes_[slots_[id.index].payload];
}

StoreResult<std::string> DocumentStore::node_name(NodeId node) const {
  NC_TRY_VOID(validate(node));
  const NodeSlot& s = slots_[node.index];
  switch (s.kind) {
    case NodeKind::Document: return std::string("#document");
    case NodeKind::Doctype: return doctypes_[s.payload].name;
    case NodeKind::DocumentFragment: return std::string("#document-fragment");
    case NodeKind::Element: return ascii_uppercase(elements_[s.payload].name);
    case NodeKind::Text: return std::string("#text");
    case NodeKind::Comment: return std::string("#comment");
  }
  return std::string();
}

StoreResult<std::int32_t> DocumentStore::node_type(NodeId node) const {
  NC_TRY_VOID(validate(node));
  return dom_node_type(slots_[node.index].kind);
}

StoreResult<std::optional<std::string>> DocumentStore::node_value(NodeId node) const {
  NC_TRY_VOID(validate(node));
  if (const std::string* data = character_data(node)) return std::optional<std::string>(*data);
  return std::optional<std::string>();
}

StoreResult<void> DocumentStore::set_node_value(NodeId node, std::string value) {
  NC_TRY_VOID(validate(node));
  const NodeKind k = slots_[node.index].kind;
  if (k == NodeKind::Text || k == NodeKind::Comment) {
    std::string& data = character_data_mut(node);
    text_bytes_ += value.capacity() > data.capacity() ? value.capacity() - data.capacity() : 0;
    data = std::move(value);
  }
  return {};
}

std::optional<NodeId> DocumentStore::document_type() const {
  if (!is_valid(document_)) return std::nullopt;
  for (std::uint32_t c = slots_[document_.index].first_child; c != no_slot; c = slots_[c].next_sibling) {
    if (c >= slots_.size()) return std::nullopt;
    if (slots_[c].kind == NodeKind::Doctype) return id_at(c);
  }
  return std::nullopt;
}

StoreResult<const DoctypeData*> DocumentStore::doctype(NodeId node) const {
  const DoctypeData* d = doctype_data(node);
  if (!d) return std::unexpected(StoreError::invalid_node(node));
  return d;
}

StoreResult<std::optional<NodeId>> DocumentStore::template_content(NodeId node) const {
  const ElementData* e = element_data(node);
  if (!e) return std::unexpected(StoreError::invalid_node(node));
  return e->template_content;
}

std::size_t DocumentStore::memory_estimate() const {
  // O(1): called after every method call. Index lists are estimated from the
  // element count (a tag entry each, id and class entries for some).
  std::size_t bytes = sizeof(*this);
  bytes += slots_.capacity() * sizeof(NodeSlot);
  bytes += elements_.capacity() * sizeof(ElementData);
  bytes += character_data_.capacity() * sizeof(std::string);
  bytes += doctypes_.capacity() * sizeof(DoctypeData);
  bytes += text_bytes_;
  bytes += elements_.size() * 2 * sizeof(NodeId);
  for (const LookupIndex* index : {&id_index_, &class_index_, &tag_index_})
    bytes += index->bucket_count() * sizeof(void*) + index->size() * (sizeof(std::string) + 48);
  return bytes;
}

}  // namespace nc
