// document_store.h: the node arena of one document.
// A growing list of NodeSlot (never shrunk, never reused), the per-kind payload
// tables, the id / class / tag lookup indexes and the document, html, head and
// body pointers. Every operation validates the ids it takes and returns a value
// or a StoreError; nothing here throws (but std::bad_alloc when memory runs out) or
// recurses on tree depth.
//
// The operations are split by module, each in its own .cpp:
//   document_store.cpp  creation, factories, names and values, doctype accessors
//   attributes.cpp      index primitives, index_node, refresh_document_pointers,
//                       attribute operations and element lookups
//   mutation.cpp        link primitives, hierarchy rules, ensure_template_content
//   content.cpp         text content, normalization, cloning
//   traversal.cpp       navigation, containment, document order
//   forms.cpp           form, label, option, custom-element and named-property lookups
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document/attribute_positions.h"
#include "document/lookup_index.h"
#include "document/node_slot.h"
#include "document/record_table.h"
#include "document/store_error.h"
#include "node/ascii.h"
#include "node/element_data.h"
#include "node/node_id.h"
#include "node/qualified_names.h"
#include "node/result.h"
#include "node/string_arena.h"
#include "node/text_interner.h"

namespace nc {

// An attribute as the parser hands it to the store: the local name and the value.
struct AttributeInit {
  std::string_view name;
  std::string_view value;
};
struct NamedAttributeInit {
  std::uint32_t name;  // from intern_name
  std::string_view value;
};

// What a visitor of DocumentStore::walk_descendants tells the walk.
enum class Walk : std::uint8_t { Continue, SkipChildren, Stop };
struct NoLeave {
  void operator()(std::uint32_t) const noexcept {}
};

// Splits a class value into its distinct tokens, in order (views into `value`).
std::vector<std::string_view> class_tokens(std::string_view value);
// Calls f(token) for every distinct token of a class value, in order, without allocating
// for values of up to 16 tokens; past those a hash set keeps the repeat check constant.
template <typename F>
void for_each_class_token(std::string_view value, F&& f);

// The element sets of the form and label lookups (forms.cpp): form-associated by name;
// labelable by name, except an `input` whose `type` is `hidden` in any ASCII case.
bool is_form_associated_element(std::string_view name);
bool is_labelable_element(const ElementData& element);

class DocumentStore {
 public:
  // --- creation (document_store.cpp) -------------------------------------------
  // DocumentStore::new: a document holding html > (head, body).
  static DocumentStore make();
  static DocumentStore new_empty_document();

  // --- validation and raw access ---------------------------------------------------
  [[nodiscard]] bool is_valid(NodeId id) const { return id.index < slots_.size() && id.generation == slot_generation; }
  [[nodiscard]] StoreResult<void> validate(NodeId id) const {
    if (!is_valid(id)) return std::unexpected(StoreError::invalid_node(id));
    return {};
  }
  [[nodiscard]] std::size_t slot_count() const { return slots_.size(); }
  // Unchecked access by index, for loops that already hold valid indices.
  [[nodiscard]] const NodeSlot& slot(std::uint32_t index) const { return slots_[index]; }
  [[nodiscard]] const NodeSlot& slot(NodeId id) const { return slots_[id.index]; }
  [[nodiscard]] NodeKind kind(NodeId id) const { return slots_[id.index].kind; }
  [[nodiscard]] bool is_element(NodeId id) const { return is_valid(id) && slots_[id.index].kind == NodeKind::Element; }
  // Element payload of a valid element id; none for any other id. A view, valid
  // until the store next changes.
  [[nodiscard]] std::optional<ElementData> element_data(NodeId id) const {
    if (!is_element(id)) return std::nullopt;
    return view_of(elements_[slots_[id.index].payload]);
  }
  [[nodiscard]] ElementData element_at(std::uint32_t index) const { return view_of(elements_[slots_[index].payload]); }
  // The raw records of a valid element index, for walks that read every element (the
  // serializer) and need no ElementData built; read-only and unchecked, like slot().
  [[nodiscard]] const ElementRecord& element_record_at(std::uint32_t index) const {
    return elements_[slots_[index].payload];
  }
  [[nodiscard]] std::span<const AttributeRecord> attribute_records(const ElementRecord& e) const {
    return {attributes_.data() + e.first_attribute, e.attribute_count};
  }
  [[nodiscard]] std::string_view text_of(StringRef ref) const { return texts_.view(ref); }
  // Character data of a valid Text or Comment index; unchecked.
  [[nodiscard]] std::string_view character_data_at(std::uint32_t index) const { return text_at(id_at(index)); }
  // The lowercased name of the element at a valid element index, and its number.
  [[nodiscard]] std::string_view element_name_at(std::uint32_t index) const {
    return names_.text(elements_[slots_[index].payload].name);
  }
  [[nodiscard]] std::uint32_t element_name_id_at(std::uint32_t index) const {
    return names_.canonical(elements_[slots_[index].payload].name);
  }
  [[nodiscard]] std::string_view name_text(std::uint32_t id) const { return names_.text(id); }
  [[nodiscard]] std::size_t name_count() const { return names_.size(); }

  // --- qualified names (names.cpp) ---------------------------------------------------
  // An element record's name number tells its qualified name; an attribute record's
  // tells the attribute's namespace and prefix too. The texts above stay the lowercased
  // (element) or stored (attribute) names the node-number methods report.
  [[nodiscard]] std::uint32_t intern_qualified_name(NameRole role, std::uint32_t namespace_id, std::string_view prefix,
                                                    std::string_view local);
  [[nodiscard]] std::uint32_t intern_namespace(std::string_view uri) { return qualified_.intern_namespace(uri); }
  [[nodiscard]] std::optional<std::uint32_t> find_namespace(std::string_view uri) const {
    return qualified_.find_namespace(uri);
  }
  // Number `name_id` as an element's name; none for a number the store never gave.
  [[nodiscard]] std::optional<NameInfo> name_info(std::uint32_t name_id) const;
  // A valid name number as an attribute's name.
  [[nodiscard]] NameInfo attribute_name_info(std::uint32_t name_id) const;
  [[nodiscard]] StoreResult<std::uint32_t> element_name_id(NodeId node) const;  // InvalidNode unless an Element
  // createElementNS without its checks (the DOM makes them): an empty namespace or
  // prefix is none.
  NodeId create_element_ns(std::string_view namespace_uri, std::string_view prefix, std::string_view local);
  // The element's entries in order; InvalidNode unless an Element. Valid until the store next changes.
  [[nodiscard]] StoreResult<std::span<const AttributeRecord>> attribute_records(NodeId node) const;
  // The DOM's "set an attribute value" by namespace and local name: the value of the entry
  // with both replaced in place, or a new entry with `prefix` appended. The id and class
  // indexes follow as with set_attribute.
  [[nodiscard]] StoreResult<void> set_attribute_ns(NodeId node, std::string_view namespace_uri, std::string_view prefix,
                                                   std::string_view local, std::string_view value);
  // Removes the entry with that namespace and local name; whether there was one.
  [[nodiscard]] StoreResult<bool> remove_attribute_ns(NodeId node, std::string_view namespace_uri,
                                                      std::string_view local);
  // Character data of a valid Text or Comment id; none otherwise. A view, valid
  // until the store next changes.
  // Inline: the serializer and text content read it once per text node.
  [[nodiscard]] std::optional<std::string_view> character_data(NodeId id) const {
    if (!is_valid(id)) return std::nullopt;
    const NodeSlot& s = slots_[id.index];
    if (s.kind != NodeKind::Text && s.kind != NodeKind::Comment) return std::nullopt;
    return texts_.view(character_data_[s.payload]);
  }
  [[nodiscard]] const DoctypeData* doctype_data(NodeId id) const;
  // A link as an optional id.
  static std::optional<NodeId> link(std::uint32_t index) {
    if (index == no_slot) return std::nullopt;
    return id_at(index);
  }

  // --- document pointers -------------------------------------------------------------
  [[nodiscard]] NodeId document() const { return document_; }
  [[nodiscard]] NodeId document_element() const { return document_element_; }
  [[nodiscard]] NodeId head() const { return head_; }
  [[nodiscard]] NodeId body() const { return body_; }
  void refresh_document_pointers();  // attributes.cpp
  [[nodiscard]] std::optional<NodeId> first_descendant_by_tag(NodeId root, std::string_view name) const;

  // --- factories (document_store.cpp) ---------------------------------------------
  NodeId insert_node(NodeKind kind);                         // Document, DocumentFragment
  NodeId insert_node(NodeKind kind, std::string_view data);  // Text, Comment
  NodeId insert_node(DoctypeData doctype);
  NodeId create_element(std::string_view name);
  NodeId create_element_with_attributes(std::string_view name, std::span<const AttributeInit> attributes);
  NodeId create_text(std::string_view data) { return insert_node(NodeKind::Text, data); }
  NodeId create_comment(std::string_view data) { return insert_node(NodeKind::Comment, data); }
  NodeId create_document_fragment() { return insert_node(NodeKind::DocumentFragment); }
  NodeId create_doctype(std::string name, std::string public_id, std::string system_id) {
    return insert_node(DoctypeData{std::move(name), std::move(public_id), std::move(system_id)});
  }

  // --- names, types, values ------------------------------------------------------------
  [[nodiscard]] StoreResult<std::string> node_name(NodeId node) const;
  [[nodiscard]] StoreResult<std::int32_t> node_type(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return dom_node_type(slots_[node.index].kind);
  }
  [[nodiscard]] StoreResult<std::optional<std::string>> node_value(NodeId node) const;
  [[nodiscard]] StoreResult<void> set_node_value(NodeId node, std::string_view value);
  [[nodiscard]] std::optional<NodeId> document_type() const;
  [[nodiscard]] StoreResult<const DoctypeData*> doctype(NodeId node) const;  // InvalidNode unless a Doctype
  [[nodiscard]] StoreResult<std::optional<NodeId>> template_content(
      NodeId node) const;  // InvalidNode unless an Element

  // --- lookup indexes (attributes.cpp) ---------------------------------------------
  void index_node(NodeId node);
  static void push_index_entry(LookupIndex& index, std::string_view key, NodeId node);
  static void remove_index_entry(LookupIndex& index, std::string_view key, NodeId node);
  static void push_class_index_entries(LookupIndex& index, std::string_view value, NodeId node);
  static void remove_class_index_entries(LookupIndex& index, std::string_view value, NodeId node);
  [[nodiscard]] const LookupIndex& id_index() const {
    ensure_index(Index::Id);
    return id_index_;
  }
  [[nodiscard]] const LookupIndex& class_index() const {
    ensure_index(Index::Class);
    return class_index_;
  }
  [[nodiscard]] const LookupIndex& tag_index() const {
    ensure_index(Index::Tag);
    return tag_index_;
  }
  // Read-only views into the index lists, empty when the key is absent.
  [[nodiscard]] std::span<const NodeId> indexed_elements_by_class(std::string_view token) const;
  [[nodiscard]] std::span<const NodeId> indexed_elements_by_tag_name(
      std::string_view name) const;  // name ASCII-lowercased

  // --- attributes and element lookups (attributes.cpp) -----------------------------
  [[nodiscard]] StoreResult<std::optional<std::string>> get_attribute(NodeId node, std::string_view name) const;
  [[nodiscard]] StoreResult<void> set_attribute(NodeId node, std::string_view name, std::string_view value);
  [[nodiscard]] StoreResult<void> remove_attribute(NodeId node, std::string_view name);
  [[nodiscard]] StoreResult<std::vector<std::string>> attribute_names(NodeId node) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> element_by_id(NodeId scope, std::string_view id) const;
  [[nodiscard]] std::vector<NodeId> elements_by_id(std::string_view id) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> elements_by_name(NodeId root, std::string_view name) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> elements_by_class_name(NodeId root, std::string_view names) const;
  // The preorder walk that the store's readers share: the descendants of slot `root`
  // (root excluded) by links, no recursion, template contents not entered (they hang off
  // their template, not below it). Two walks keep their own loop: the serializer's,
  // which enters template contents, and normalize_children's, which unlinks as it goes. `enter(slot)` returns true or Walk::Stop to end the walk,
  // Walk::SkipChildren to pass over the slot's subtree; `leave(slot)`, when given, runs
  // once the slot's subtree is done. Links are the store's own and always name slots
  // that exist (every mutation keeps them so, the invariant checker verifies it), so
  // the walk checks no bounds.
  template <typename Enter, typename Leave = NoLeave>
  void walk_descendants(std::uint32_t root, Enter&& enter, Leave&& leave = {}) const {
    std::uint32_t current = slots_[root].first_child;
    while (current != no_slot) {
      Walk step;
      if constexpr (std::is_same_v<decltype(enter(current)), bool>) step = enter(current) ? Walk::Stop : Walk::Continue;
      else step = enter(current);
      if (step == Walk::Stop) return;
      const std::uint32_t first = slots_[current].first_child;
      if (step == Walk::Continue && first != no_slot) {
        current = first;
        continue;
      }
      for (;;) {
        leave(current);
        const std::uint32_t next = slots_[current].next_sibling;
        if (next != no_slot) {
          current = next;
          break;
        }
        current = slots_[current].parent;
        if (current == root) return;
      }
    }
  }
  // Preorder walk below `root` (root excluded, template contents not entered),
  // appending every element for which test(id, element) holds.
  template <typename Test>
  [[nodiscard]] StoreResult<void> collect_descendant_elements_matching(NodeId root, std::vector<NodeId>& out,
                                                                       Test&& test) const;

  // --- traversal (traversal.cpp) ------------------------------------------------------
  // The links, inline: one call each from JavaScript walks, where a result returned
  // through memory from another translation unit costs more than the lookup itself.
  [[nodiscard]] StoreResult<std::optional<NodeId>> parent_node(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return link(slots_[node.index].parent);
  }
  [[nodiscard]] StoreResult<std::optional<NodeId>> first_child(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return link(slots_[node.index].first_child);
  }
  [[nodiscard]] StoreResult<std::optional<NodeId>> last_child(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return link(slots_[node.index].last_child);
  }
  [[nodiscard]] StoreResult<std::optional<NodeId>> next_sibling(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return link(slots_[node.index].next_sibling);
  }
  [[nodiscard]] StoreResult<std::optional<NodeId>> previous_sibling(NodeId node) const {
    NC_TRY_VOID(validate(node));
    return link(slots_[node.index].previous_sibling);
  }
  [[nodiscard]] StoreResult<std::vector<NodeId>> children(NodeId node) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> element_children(NodeId node) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> first_element_child(NodeId node) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> last_element_child(NodeId node) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> next_element_sibling(NodeId node) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> previous_element_sibling(NodeId node) const;
  [[nodiscard]] StoreResult<std::uint32_t> child_element_count(NodeId node) const;
  [[nodiscard]] StoreResult<bool> contains(NodeId node, NodeId other) const;
  [[nodiscard]] StoreResult<bool> is_connected(NodeId node) const;
  [[nodiscard]] StoreResult<std::int32_t> compare_document_position(NodeId node, NodeId other) const;
  // Whether sibling `a` (slot index) comes before sibling `b`, by the positions of their
  // parent's children, counted once per change of the tree's links: for long chains,
  // where walking from one to the other would make n comparisons cost n^2.
  [[nodiscard]] bool sibling_position_before(std::uint32_t a, std::uint32_t b) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> ancestor_path(NodeId node) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> document_order(NodeId root) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> document_order_by_filter(NodeId root,
                                                                          std::uint32_t what_to_show) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> first_in_document_order(NodeId start, NodeId a, NodeId b) const;
  [[nodiscard]] StoreResult<void> sort_nodes_in_document_order(NodeId scope, std::vector<NodeId>& nodes) const;

  // --- mutation (mutation.cpp) ----------------------------------------------------------
  [[nodiscard]] StoreResult<bool> detach_without_bump(NodeId node);
  [[nodiscard]] StoreResult<void> detach(NodeId node);
  [[nodiscard]] StoreResult<NodeId> append_child(NodeId parent, NodeId child);
  [[nodiscard]] StoreResult<NodeId> insert_before(NodeId parent, NodeId child, std::optional<NodeId> reference);
  [[nodiscard]] StoreResult<NodeId> remove_child(NodeId parent, NodeId child);
  [[nodiscard]] StoreResult<NodeId> replace_child(NodeId parent, NodeId new_child, NodeId old_child);
  [[nodiscard]] StoreResult<void> clear_children(NodeId node);
  [[nodiscard]] StoreResult<bool> append_children(NodeId parent, std::span<const NodeId> nodes);
  [[nodiscard]] StoreResult<bool> replace_children(NodeId parent, std::span<const NodeId> nodes);
  [[nodiscard]] StoreResult<bool> insert_document_fragment(NodeId parent, NodeId fragment,
                                                           std::optional<NodeId> reference);
  void ensure_template_content(NodeId node);

  // --- text content, normalization, cloning (content.cpp) ----------------------------
  [[nodiscard]] StoreResult<void> set_text_content(NodeId node, std::string text);
  [[nodiscard]] StoreResult<NodeId> append_text_child(NodeId parent, std::string text);
  [[nodiscard]] StoreResult<void> normalize_children(NodeId node, bool& changed);
  [[nodiscard]] StoreResult<NodeId> clone_node(NodeId node, bool deep);
  [[nodiscard]] StoreResult<void> clone_children_into(NodeId target, NodeId source);
  [[nodiscard]] StoreResult<NodeId> append_child_with_text_init(NodeId parent, NodeId child,
                                                                std::optional<std::string> text);
  [[nodiscard]] StoreResult<NodeId> append_child_with_element_init(
      NodeId parent, NodeId child, std::vector<std::pair<std::string, std::string>> attributes,
      std::optional<std::string> text);
  // The same steps with exactly one attribute.
  [[nodiscard]] StoreResult<NodeId> append_child_with_element_init(NodeId parent, NodeId child, std::string name,
                                                                   std::string value, std::optional<std::string> text);

  // --- form, label and named-property lookups (forms.cpp) ---------------------------
  [[nodiscard]] StoreResult<std::vector<NodeId>> form_control_ids(NodeId form) const;
  [[nodiscard]] StoreResult<std::optional<NodeId>> label_control_id(NodeId label) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> label_ids_for_control(NodeId control) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> option_element_ids(NodeId node) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> custom_element_candidates(NodeId node) const;
  [[nodiscard]] StoreResult<std::vector<NodeId>> window_named_property_candidates(NodeId node) const;
  // The first labelable element below the node in preorder (template contents not entered).
  [[nodiscard]] StoreResult<std::optional<NodeId>> first_labelable_descendant(NodeId node) const;

  // Texts are never overwritten in place, so replaced values and moved attribute lists
  // stay behind. Once they make up half the store's text or attribute table, this
  // rewrites both without them. Invalidates every view into the store: call it only
  // between operations (the binding does, after each method call).
  void reclaim_unused();

  // Approximate bytes held by this store, for reporting to the JavaScript engine.
  [[nodiscard]] std::size_t memory_estimate() const;
  // What memory_estimate depends on, in a few words that are cheap to compare after every
  // call: the tables and the text arena only grow, and each index is built once.
  struct MemorySignature {
    std::size_t slots = 0;
    std::size_t attributes = 0;
    std::size_t text_bytes = 0;
    std::uint8_t indexes_deferred = 0;  // the indexes still waiting, as bits
    bool operator==(const MemorySignature&) const = default;
  };
  [[nodiscard]] MemorySignature memory_signature() const {
    return {slots_.size(), attributes_.size(), texts_.written_bytes(), deferred_indexes_};
  }

 private:
  // The parser's tuning hooks and the raw reads (document/store_internals.h).
  friend class StoreInternals;
  [[nodiscard]] std::uint32_t intern_name(std::string_view name) { return names_.intern(name); }
  NodeId create_element_with_named_attributes(std::uint32_t name, std::span<const NamedAttributeInit> attributes);
  NodeId create_element_with_distinct_attributes(std::uint32_t name, std::span<const NamedAttributeInit> attributes);
  [[nodiscard]] bool extend_character_data_in_place(NodeId node, std::string_view more);
  void defer_indexes();
  void reserve_for_input(std::size_t bytes);
  void shrink_to_fit();
  void share_repeated_texts(bool on);
  [[nodiscard]] std::span<const NodeId> indexed_elements_by_id(std::string_view id) const;
  [[nodiscard]] std::span<const NodeSlot> slot_storage() const { return {slots_.data(), slots_.capacity()}; }
  [[nodiscard]] std::span<const ElementRecord> element_storage() const {
    return {elements_.data(), elements_.capacity()};
  }
  [[nodiscard]] bool append_unlinked_leaf(NodeId parent, NodeId child) {
    if (!is_valid(parent) || !is_valid(child) || parent.index == child.index) return false;
    const NodeKind k = slots_[parent.index].kind;
    if (k != NodeKind::Element && k != NodeKind::Document && k != NodeKind::DocumentFragment) return false;
    const NodeSlot& c = slots_[child.index];
    if (c.parent != no_slot || c.first_child != no_slot) return false;
    link_last(parent, child);
    return true;
  }

  // Names 0 to 2 are `id` and `class`, which the indexes look for on every element, and
  // `template`, whose elements get a content fragment.
  DocumentStore() {
    (void)names_.intern("id");
    (void)names_.intern("class");
    (void)names_.intern("template");
  }
  static constexpr std::uint32_t id_name = 0;
  static constexpr std::uint32_t class_name = 1;
  static constexpr std::uint32_t template_name = 2;
  ElementRecord& element_mut(NodeId id) { return elements_[slots_[id.index].payload]; }
  [[nodiscard]] ElementData view_of(const ElementRecord& e) const {
    ElementData data;
    data.name_id = e.name;
    data.name = names_.text(e.name);
    const auto record = static_cast<std::uint32_t>(&e - elements_.data());
    const AttributePositionMap* positions = e.attribute_count < AttributePositions::from_count
                                                ? nullptr
                                                : attribute_positions_.of(record, attribute_records(e), names_);
    data.attributes =
        AttributeList(attributes_.data() + e.first_attribute, e.attribute_count, &names_, &texts_, positions);
    if (names_.canonical(e.name) == template_name) {
      const auto it = template_contents_.find(record);
      if (it != template_contents_.end()) data.template_content = id_at(it->second);
    }
    return data;
  }
  [[nodiscard]] std::string_view text_at(NodeId id) const {
    return texts_.view(character_data_[slots_[id.index].payload]);
  }
  NodeId add_slot(NodeKind kind, std::uint32_t payload);
  NodeId insert_element(ElementRecord element);
  // Index of the entry named `name` among the attributes of element record `record`, if
  // any. Names compare by text, so `href` finds `xlink:href` (stored as "href") too.
  [[nodiscard]] std::optional<std::uint32_t> attribute_position(std::uint32_t record, std::uint32_t name) const {
    const ElementRecord& e = elements_[record];
    return position_in(attribute_records(e), attribute_positions_.of(record, attribute_records(e), names_), names_,
                       name);
  }
  // Fills the list of a record being made (the last of the attribute table) from
  // (name number, value) pairs; a repeated name keeps its first place and takes the last value.
  template <typename Entry>
  void fill_attributes(ElementRecord& record, std::span<const Entry> entries);
  // Index of the entry with this namespace and local name, if any.
  [[nodiscard]] std::optional<std::uint32_t> attribute_position_ns(const ElementRecord& e,
                                                                   std::string_view namespace_uri,
                                                                   std::string_view local) const;
  // Entry `at` takes `value`, or (no `at`) an entry named `name_id` is appended; `name`
  // is its text. Keeps the id and class indexes.
  [[nodiscard]] StoreResult<void> write_attribute(NodeId node, std::optional<std::uint32_t> at, std::uint32_t name_id,
                                                  std::string_view name, std::string_view value);
  // Whether changing the attribute named `name` changes the id or the class index; builds a
  // waiting index where the change must find it built (attributes.cpp).
  [[nodiscard]] bool id_upkeep(std::string_view name);
  [[nodiscard]] bool class_upkeep(std::string_view name);
  // Removes entry `at` (named `name`) and its index entries.
  void erase_attribute(NodeId node, std::uint32_t at, std::string_view name);
  // Appends an entry to the element's attributes, moving them to the end of the
  // table first when another element's entries follow them.
  void append_attribute(ElementRecord& e, AttributeRecord entry);
  // The three indexes as bits of deferred_indexes_.
  enum Index : std::uint8_t { Id = 1, Class = 2, Tag = 4 };
  // The tag index list of name number `name`, made when absent.
  IndexList& tag_list(std::uint32_t name) const;
  void index_tag(std::uint32_t name, NodeId node) const;
  // Enters the element at `index` into each of the indexes in `which` (bits of Index).
  void index_element(std::uint32_t index, std::uint8_t which) const;
  // Builds index `which` when it still waits for its first use. Anything that reads it,
  // or changes what it holds, calls this first.
  void ensure_index(Index which) const {
    if (deferred_indexes_ & which) build_index(which);
  }
  void build_index(Index which) const;
  // Append link of a fresh or detached child under parent; no checks.
  void link_last(NodeId parent, NodeId child) {
    ++links_changed_;
    NodeSlot& p = slots_[parent.index];
    NodeSlot& c = slots_[child.index];
    c.parent = parent.index;
    c.previous_sibling = p.last_child;
    c.next_sibling = no_slot;
    if (p.last_child != no_slot) slots_[p.last_child].next_sibling = child.index;
    else p.first_child = child.index;
    p.last_child = child.index;
  }

  RecordTable<NodeSlot> slots_;
  RecordTable<ElementRecord> elements_;
  // The content fragment's slot of each template, by element record: templates are
  // too rare to give every element a field for it.
  std::unordered_map<std::uint32_t, std::uint32_t> template_contents_;
  RecordTable<AttributeRecord> attributes_;
  mutable AttributePositions attribute_positions_;  // for long lists, see attribute_positions.h
  // Counts the changes of child chains (link_last, insert_before, detach, clear_children,
  // insert_document_fragment): the sibling positions below hold while it stands still.
  std::uint64_t links_changed_ = 0;
  struct SiblingPositions {
    std::uint32_t parent = no_slot;
    std::uint64_t at = 0;
    std::vector<std::uint32_t> position;  // by slot index; read for `parent`'s children only
  };
  mutable SiblingPositions sibling_positions_;
  RecordTable<StringRef> character_data_;
  std::vector<DoctypeData> doctypes_;
  StringArena texts_;                       // character data and attribute values
  std::unique_ptr<TextInterner> interner_;  // see share_repeated_texts
  // Stores `text` in texts_, shared with an equal earlier one while sharing is on.
  [[nodiscard]] StringRef store_text(std::string_view text) {
    return interner_ ? interner_->add(texts_, text) : texts_.add(text);
  }
  NameTable names_;           // element and attribute names
  QualifiedNames qualified_;  // what names_ holds beyond the texts, for its aliases
  // The indexes, and which of them wait for their first use (bits of Index, see
  // defer_indexes): each is built on its own, so a document that is only queried by tag
  // never splits a class value.
  mutable std::uint8_t deferred_indexes_ = 0;
  mutable LookupIndex id_index_;
  mutable LookupIndex class_index_;
  mutable LookupIndex tag_index_;
  // The tag index list of each name number (nullptr until an element carries it);
  // map nodes never move, so these stay valid and spare a hash per element.
  mutable std::vector<IndexList*> tag_lists_;
  std::size_t dead_text_bytes_ = 0;         // replaced texts, for reclaim_unused
  std::size_t dead_attribute_entries_ = 0;  // entries of moved or shortened lists
  // Records that `ref` no longer holds a node's text.
  void drop_text(StringRef ref) { dead_text_bytes_ += texts_.view(ref).size(); }
  NodeId document_{};
  NodeId document_element_{};
  NodeId head_{};
  NodeId body_{};
};

template <typename Test>
StoreResult<void> DocumentStore::collect_descendant_elements_matching(NodeId root, std::vector<NodeId>& out,
                                                                      Test&& test) const {
  NC_TRY_VOID(validate(root));
  walk_descendants(root.index, [&](std::uint32_t current) {
    const NodeSlot& s = slots_[current];
    if (s.kind == NodeKind::Element) {
      const NodeId id = id_at(current);
      if (test(id, view_of(elements_[s.payload]))) out.push_back(id);
    }
    return false;
  });
  return {};
}

template <typename F>
void for_each_class_token(std::string_view value, F&& f) {
  std::string_view seen[16];
  std::size_t count = 0;
  TokenSet more;
  for_each_whitespace_token(value, [&](std::string_view token) {
    bool repeated = false;
    for (std::size_t k = 0; k < count && !repeated; ++k) repeated = seen[k] == token;
    if (repeated) return false;
    if (count < 16) seen[count++] = token;
    else if (!more.insert(token)) return false;
    f(token);
    return false;
  });
}

}  // namespace nc
