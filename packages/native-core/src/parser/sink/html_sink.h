// html_sink.h: the tree builder's sink over a DocumentStore.
// Carries out each tree-construction request with the store's own factories and
// mutation operations, and answers what the builder asks back (element names, template
// contents, annotation-xml integration points) from side tables indexed by slot.
// It never fails towards the builder: the first store error is kept and handed back,
// with the store, by finish(). Names reach the store as local names only.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "document/document_store.h"
#include "document/store_internals.h"
#include "html/token.h"
#include "html/tree_sink.h"

namespace nc::parser {

class HtmlSink {
 public:
  using Handle = NodeId;

  struct Finished {
    std::optional<StoreError> first_error;
    DocumentStore store;
  };

  // `document` is the node the builder treats as its document: the store's document
  // node for a document parse, the target node for a fragment parse.
  HtmlSink(DocumentStore store, NodeId document);
  ~HtmlSink();
  HtmlSink(const HtmlSink&) = delete;
  HtmlSink& operator=(const HtmlSink&) = delete;

  // Ends the parse: the first recorded error, if any, and the store.
  [[nodiscard]] Finished finish() &&;

  // Whether a `table` element was ever made a child of a `p` or `caption` element: only
  // then can the table repair find anything to move.
  [[nodiscard]] bool placed_table_under_paragraph_or_caption() const { return table_under_p_or_caption_; }

  // --- tree-construction requests (html::TreeSink) -----------------------------------
  NodeId document() { return document_; }
  NodeId create_element(const html::QualifiedName& name, std::span<const html::Attribute> attributes,
                        html::ElementFlags flags);
  // HTML elements, with the start tag's attributes (html::SinkTakesTokenAttributes).
  NodeId create_html_element(const html::QualifiedName& name, std::span<const html::TokenAttribute> attributes,
                             html::ElementFlags flags);
  NodeId create_comment(std::string_view text) { return store_.create_comment(text); }
  void append(const NodeId& parent, const NodeId& child) {
    if (tables_made_) note_placement(parent, child);
    if (!StoreInternals(store_).append_unlinked_leaf(parent, child)) record(store_.append_child(parent, child));
  }
  void append_text(const NodeId& parent, std::string_view text);
  void insert_before(const NodeId& sibling, const NodeId& node);
  void insert_text_before(const NodeId& sibling, std::string_view text);
  void append_based_on_parent_node(const NodeId& element, const NodeId& previous, const NodeId& node);
  void append_text_based_on_parent_node(const NodeId& element, const NodeId& previous, std::string_view text);
  void append_doctype(std::string_view name, std::string_view public_id, std::string_view system_id);
  NodeId template_contents(const NodeId& element);
  const html::QualifiedName& element_name(const NodeId& element);
  bool is_mathml_annotation_xml_integration_point(const NodeId& element) {
    return element.index < annotation_xml_integration_points_.size() &&
           annotation_xml_integration_points_[element.index];
  }
  bool same_node(const NodeId& a, const NodeId& b) { return a == b; }
  void add_attrs_if_missing(const NodeId& element, std::span<const html::Attribute> attributes);
  void remove_from_parent(const NodeId& node);
  void reparent_children(const NodeId& node, const NodeId& new_parent);
  void set_quirks_mode(html::QuirksMode) {}  // only the builder uses the mode
  void parse_error(std::string_view) {}      // parse errors are not collected
  // Declined: the builder then makes an ordinary template element.
  bool attach_declarative_shadow_root(const NodeId&, const NodeId&, const html::ShadowRootRequest&) { return false; }

 private:
  template <typename T>
  void record(const StoreResult<T>& result) {
    if (!result && !first_error_) first_error_ = result.error();
  }
  void record_invalid(NodeId node) {
    if (!first_error_) first_error_ = StoreError::invalid_node(node);
  }
  // Keeps table_under_p_or_caption_ current for a child about to go under `parent`.
  void note_placement(NodeId parent, NodeId child) {
    if (!table_under_p_or_caption_ && has_atom(child, html::Atom::Table) &&
        (has_atom(parent, html::Atom::P) || has_atom(parent, html::Atom::Caption)))
      table_under_p_or_caption_ = true;
  }
  [[nodiscard]] bool has_atom(NodeId element, html::Atom atom) const {
    const auto entry = name_entry(element);
    return entry && element_names_[*entry].atom == atom;
  }
  // Merges `text` into the Text node `target`: the first merge copies the node's text
  // into pending_text_, later ones only append there.
  void merge_text(NodeId target, std::string_view text);
  void flush_text();
  // Position of an element's entry in element_names_, when this sink created it.
  [[nodiscard]] std::optional<std::size_t> name_entry(NodeId element) const;
  // The store's number for a name, through a per-atom cache that spares a hash per
  // known name. Element names are lowercased first.
  std::uint32_t element_name_id(const html::QualifiedName& name);
  std::uint32_t attribute_name_id(const html::QualifiedName& name);
  std::uint32_t attribute_name_id(const html::TokenAttribute& attribute);
  // The sink's side of a new element: its name entry and the builder's flags.
  void note_element(NodeId element, const html::QualifiedName& name, html::ElementFlags flags);

  DocumentStore store_;
  NodeId document_;
  std::optional<StoreError> first_error_;
  // An element's name as the builder gave it: a view of text that lives as long as the
  // parse, the atom and the namespace. Element names never carry a prefix.
  struct ElementName {
    std::string_view local;
    html::Atom atom = html::Atom::Unknown;
    html::Namespace ns = html::Namespace::Html;
  };
  // The containers that outlive a parse, kept per thread (html/thread_spare.h).
  auto spares() {
    return std::tie(element_names_, template_contents_, annotation_xml_integration_points_, pending_text_,
                    attribute_buffer_, element_name_by_atom_, attribute_name_by_atom_);
  }

  // Side tables; generations are not checked (every slot has generation 1). The names are
  // kept in creation order: the store numbers elements densely (a slot's payload is its
  // index among the store's elements), so the entry of an element is its payload minus
  // the payload of the first element this sink made. No entry per text or comment slot.
  std::vector<ElementName> element_names_;
  html::QualifiedName answered_name_;  // what element_name() last returned
  std::uint32_t first_element_payload_ = 0;
  std::vector<std::uint32_t> template_contents_;         // by slot index; no_slot: no entry
  std::vector<bool> annotation_xml_integration_points_;  // by slot index
  // Adjacent text arrives in many pieces (one per character reference, say). A piece that
  // follows its node's text in the store's arena is appended there in place; otherwise,
  // rather than rewrite the node's whole text for each piece, the text of the one node
  // being extended is gathered here and written to the store when another node is
  // extended or the parse ends. Nothing reads text during a parse, so the store is exact
  // whenever anyone looks.
  std::optional<NodeId> pending_text_node_;
  std::string pending_text_;
  std::vector<NamedAttributeInit> attribute_buffer_;  // reused for every element
  bool tables_made_ = false;                          // until the first table, no placement needs a look
  bool table_under_p_or_caption_ = false;
  static constexpr std::uint32_t no_name = 0xffffffff;
  // Marks a cached name number as the number of its atom's own text.
  static constexpr std::uint32_t from_atom_text = 0x80000000;
  std::vector<std::uint32_t> element_name_by_atom_;
  std::vector<std::uint32_t> attribute_name_by_atom_;
};

static_assert(html::TreeSink<HtmlSink>);

}  // namespace nc::parser
