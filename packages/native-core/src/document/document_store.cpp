// Store creation, node factories, names, values and the doctype accessors.
#include "document/document_store.h"

#include <limits>
#include <type_traits>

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
  NC_CHECK(index != no_slot && payload < payload_limit, "node store is full");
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

NodeId DocumentStore::insert_node(NodeKind kind, std::string_view data) {
  NC_CHECK(kind == NodeKind::Text || kind == NodeKind::Comment, "character data for a non-text kind");
  character_data_.push_back(store_text(data));
  return add_slot(kind, static_cast<std::uint32_t>(character_data_.size() - 1));
}

NodeId DocumentStore::insert_node(DoctypeData doctype) {
  doctypes_.push_back(std::move(doctype));
  return add_slot(NodeKind::Doctype, static_cast<std::uint32_t>(doctypes_.size() - 1));
}

NodeId DocumentStore::insert_element(ElementRecord element) {
  NC_CHECK(elements_.size() < no_slot, "node store is full");
  elements_.push_back(element);
  return add_slot(NodeKind::Element, static_cast<std::uint32_t>(elements_.size() - 1));
}

NodeId DocumentStore::create_element(std::string_view name) { return create_element_with_attributes(name, {}); }

template <typename Entry>
void DocumentStore::fill_attributes(ElementRecord& record, std::span<const Entry> entries) {
  // The record is not in the table yet, so a long list gets a map of its own here.
  AttributePositionMap positions;
  const bool mapped = entries.size() >= AttributePositions::from_count;
  for (const Entry& a : entries) {
    std::uint32_t name;
    if constexpr (std::is_same_v<Entry, AttributeInit>) {
      if (a.name.find_first_of("\"'") != std::string_view::npos) continue;
      name = names_.intern(a.name);
    } else {
      name = a.name;
    }
    const StringRef value = store_text(a.value);
    const std::optional<std::uint32_t> at =
        position_in(attribute_records(record), mapped ? &positions : nullptr, names_, name);
    if (at) {
      attributes_[record.first_attribute + *at].value = value;  // a repeated name: the last value wins
      continue;
    }
    if (mapped) positions.add(names_.canonical(name), record.attribute_count);
    append_attribute(record, AttributeRecord{name, value});
  }
}

NodeId DocumentStore::create_element_with_attributes(std::string_view name, std::span<const AttributeInit> attributes) {
  const std::uint32_t name_id = has_ascii_upper(name) ? names_.intern(ascii_lowercase(name)) : names_.intern(name);
  ElementRecord record;
  record.name = name_id;
  record.first_attribute = static_cast<std::uint32_t>(attributes_.size());
  fill_attributes(record, attributes);
  const NodeId id = insert_element(record);
  index_node(id);
  ensure_template_content(id);
  return id;
}

NodeId DocumentStore::create_element_with_named_attributes(std::uint32_t name,
                                                           std::span<const NamedAttributeInit> attributes) {
  ElementRecord record;
  record.name = name;
  record.first_attribute = static_cast<std::uint32_t>(attributes_.size());
  fill_attributes(record, attributes);
  const NodeId id = insert_element(record);
  index_node(id);
  if (names_.canonical(name) == template_name) ensure_template_content(id);
  return id;
}

NodeId DocumentStore::create_element_with_distinct_attributes(std::uint32_t name,
                                                              std::span<const NamedAttributeInit> attributes) {
  NC_CHECK(attributes_.size() < std::numeric_limits<std::uint32_t>::max() - attributes.size(),
           "attribute table is full");
  ElementRecord record;
  record.name = name;
  record.first_attribute = static_cast<std::uint32_t>(attributes_.size());
  record.attribute_count = static_cast<std::uint32_t>(attributes.size());
  for (const NamedAttributeInit& a : attributes) attributes_.push_back(AttributeRecord{a.name, store_text(a.value)});
  const NodeId id = insert_element(record);
  index_node(id);
  if (names_.canonical(name) == template_name) ensure_template_content(id);
  return id;
}

void DocumentStore::append_attribute(ElementRecord& e, AttributeRecord entry) {
  NC_CHECK(attributes_.size() < std::numeric_limits<std::uint32_t>::max() - e.attribute_count - 1,
           "attribute table is full");
  if (e.first_attribute + e.attribute_count != attributes_.size()) {
    // Copy on change: another element's entries follow, so this list moves to the end.
    const auto moved = static_cast<std::uint32_t>(attributes_.size());
    for (std::uint32_t i = 0; i < e.attribute_count; ++i) attributes_.push_back(attributes_[e.first_attribute + i]);
    e.first_attribute = moved;
    dead_attribute_entries_ += e.attribute_count;
  }
  attributes_.push_back(entry);
  ++e.attribute_count;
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
    case NodeKind::Element: return ascii_uppercase(names_.text(elements_[s.payload].name));
    case NodeKind::Text: return std::string("#text");
    case NodeKind::Comment: return std::string("#comment");
  }
  return std::string();
}

StoreResult<std::optional<std::string>> DocumentStore::node_value(NodeId node) const {
  NC_TRY_VOID(validate(node));
  if (const auto data = character_data(node)) return std::optional<std::string>(*data);
  return std::optional<std::string>();
}

StoreResult<void> DocumentStore::set_node_value(NodeId node, std::string_view value) {
  NC_TRY_VOID(validate(node));
  const NodeKind k = slots_[node.index].kind;
  if (k == NodeKind::Text || k == NodeKind::Comment) {
    StringRef& data = character_data_[slots_[node.index].payload];
    const StringRef old = data;
    data = store_text(value);
    drop_text(old);
  }
  return {};
}

bool DocumentStore::extend_character_data_in_place(NodeId node, std::string_view more) {
  if (!is_valid(node)) return false;
  const NodeKind k = slots_[node.index].kind;
  if (k != NodeKind::Text && k != NodeKind::Comment) return false;
  return texts_.extend_in_place(character_data_[slots_[node.index].payload], more);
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
  const auto e = element_data(node);
  if (!e) return std::unexpected(StoreError::invalid_node(node));
  return e->template_content;
}

void DocumentStore::reserve_for_input(std::size_t bytes) {
  // Real pages run to about one node per 45 bytes of markup, of which some 40% are
  // elements and 60% text or comments, with two attributes for every three nodes, and
  // two thirds of the markup is text or attribute values; shrink_to_fit gives back what
  // a sparser page leaves unused.
  const std::size_t nodes = bytes / 45 + 16;
  slots_.reserve(slots_.size() + nodes);
  elements_.reserve(elements_.size() + nodes / 2);
  attributes_.reserve(attributes_.size() + nodes * 3 / 4);
  character_data_.reserve(character_data_.size() + nodes * 5 / 8);
  texts_.reserve(bytes * 3 / 4);
}

void DocumentStore::reclaim_unused() {
  constexpr std::size_t least_text = std::size_t{1} << 20;
  constexpr std::size_t least_entries = std::size_t{1} << 16;
  const bool text = dead_text_bytes_ >= least_text && dead_text_bytes_ * 2 >= texts_.allocated_bytes();
  const bool entries = dead_attribute_entries_ >= least_entries && dead_attribute_entries_ * 2 >= attributes_.size();
  if (!text && !entries) return;
  // A text shared by several records (clones share their source's) is copied once.
  StringArena fresh;
  fresh.reserve(texts_.allocated_bytes() > dead_text_bytes_ ? texts_.allocated_bytes() - dead_text_bytes_ : 0);
  // Texts that start at one place differ only by in-place extensions, so the shorter
  // ones are prefixes of the longer: a copy of the longest serves all of them.
  std::unordered_map<std::uint64_t, StringRef> moved;
  auto move = [&](StringRef ref) {
    if (ref.empty()) return StringRef{};
    const std::string_view text = texts_.view(ref);
    const auto [it, fresh_entry] = moved.try_emplace(ref.start());
    if (fresh_entry || fresh.view(it->second).size() < text.size()) it->second = fresh.add(text);
    // A shorter text is a prefix of the moved one; a whole-chunk text is the longest.
    if (fresh.view(it->second).size() == text.size()) return it->second;
    return it->second.with_length(static_cast<std::uint32_t>(text.size()));
  };
  for (StringRef& ref : character_data_) ref = move(ref);
  std::size_t live = 0;
  for (const ElementRecord& e : elements_) live += e.attribute_count;
  RecordTable<AttributeRecord> attributes;
  attributes.reserve(live);
  for (ElementRecord& e : elements_) {
    const auto first = static_cast<std::uint32_t>(attributes.size());
    for (std::uint32_t i = 0; i < e.attribute_count; ++i) {
      const AttributeRecord& a = attributes_[e.first_attribute + i];
      attributes.push_back(AttributeRecord{a.name, move(a.value)});
    }
    e.first_attribute = first;
  }
  attributes_ = std::move(attributes);
  // Texts too long for a shared chunk took chunks of their own, past the reservation.
  fresh.shrink_to_fit();
  texts_ = std::move(fresh);
  dead_text_bytes_ = 0;
  dead_attribute_entries_ = 0;
}

namespace {
// Trims a table only when a quarter or more of it is unused: the trim is in place, but
// leaves a free piece in the heap that later allocations must sort, and a little slack
// is not worth that.
template <typename T>
void trim(RecordTable<T>& table) {
  if (table.capacity() - table.size() >= table.capacity() / 4) table.shrink_to_fit();
}
}  // namespace

void DocumentStore::share_repeated_texts(bool on) {
  if (!on) interner_.reset();
  else if (!interner_) interner_ = std::make_unique<TextInterner>();
}

void DocumentStore::shrink_to_fit() {
  trim(slots_);
  trim(elements_);
  trim(attributes_);
  trim(character_data_);
  texts_.shrink_to_fit();
}

std::size_t DocumentStore::memory_estimate() const {
  // O(1): called after every method call. Index lists are estimated from the
  // element count (a tag entry each, id and class entries for some).
  std::size_t bytes = sizeof(*this);
  bytes += slots_.capacity() * sizeof(NodeSlot);
  bytes += elements_.capacity() * sizeof(ElementRecord);
  bytes += attributes_.capacity() * sizeof(AttributeRecord);
  bytes += character_data_.capacity() * sizeof(StringRef);
  bytes += doctypes_.capacity() * sizeof(DoctypeData);
  bytes += template_contents_.bucket_count() * sizeof(void*) + template_contents_.size() * 24;
  // Texts count as held while a record uses them: replaced ones are given back by
  // reclaim_unused, which keeps them below half of what the arena holds.
  const std::size_t written = texts_.written_bytes();
  bytes += (written > dead_text_bytes_ ? written - dead_text_bytes_ : 0) + names_.memory_estimate() +
           qualified_.memory_estimate();
  bytes += tag_lists_.capacity() * sizeof(void*) + attribute_positions_.memory_estimate();
  bytes += sibling_positions_.position.capacity() * sizeof(std::uint32_t);
  bytes += elements_.size() * 2 * sizeof(NodeId);
  for (const LookupIndex* index : {&id_index_, &class_index_, &tag_index_})
    bytes += index->bucket_count() * sizeof(void*) + index->size() * (sizeof(std::string) + 48);
  return bytes;
}

}  // namespace nc
