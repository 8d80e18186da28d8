// HtmlSink: each request carried out on the store; errors recorded, never returned.
#include "parser/sink/html_sink.h"

#include "html/thread_spare.h"

namespace nc::parser {
namespace {

// Attributes with such names are left out by both element factories and by add_attrs_if_missing.
// In `<a b"c=1>` the tokenizer yields the name `b"c`, which never reaches the store.
bool has_quote(std::string_view name) { return name.find_first_of("\"'") != std::string_view::npos; }

// The store's number of a parser namespace.
std::uint32_t namespace_id(html::Namespace n) {
  switch (n) {
    case html::Namespace::Html: return ns::html;
    case html::Namespace::Svg: return ns::svg;
    case html::Namespace::MathMl: return ns::mathml;
    case html::Namespace::XLink: return ns::xlink;
    case html::Namespace::Xml: return ns::xml;
    case html::Namespace::Xmlns: return ns::xmlns;
    case html::Namespace::None: return ns::none;
  }
  return ns::none;
}

// Writes one entry of a side table, growing it on demand. Index 5 in a table of two entries
// resizes it to six, with entries 2 to 4 holding `empty`, which readers take as "no entry".
template <typename T>
void put(std::vector<T>& table, std::uint32_t index, T value, T empty) {
  if (table.size() <= index) table.resize(std::size_t{index} + 1, empty);
  table[index] = std::move(value);
}

}  // namespace

// Text sharing is on only while the sink works; finish() and the destructor both switch it off.
// The side tables come from the thread's spare, so a parse can reuse earlier capacity.
HtmlSink::HtmlSink(DocumentStore store, NodeId document) : store_(std::move(store)), document_(document) {
  StoreInternals(store_).share_repeated_texts(true);
  html::ThreadSpare<HtmlSink>::take(spares());
}

HtmlSink::~HtmlSink() {
  StoreInternals(store_).share_repeated_texts(false);
  // Cleared, not freed: the tables are filled afresh (with their empty values) as they grow.
  html::ThreadSpare<HtmlSink>::give_back(spares());
}

HtmlSink::Finished HtmlSink::finish() && {
  // Gathered text must be written before the store is moved out, and before `first_error_` is
  // read, since this write can itself record an error.
  flush_text();
  StoreInternals(store_).share_repeated_texts(false);
  return Finished{first_error_, std::move(store_)};
}

std::uint32_t HtmlSink::element_name_id(const html::QualifiedName& name) {
  // SVG and MathML names share atoms with HTML ones ("a", "title"): numbered apart.
  if (name.ns != html::Namespace::Html)
    return store_.intern_qualified_name(NameRole::Element, namespace_id(name.ns), name.prefix, name.local);
  // The builder names most elements by their atom's own text. A number cached from such a
  // name is marked, and then serves such names without a comparison.
  const auto atom = static_cast<std::size_t>(name.atom);
  // Comparing the data pointers tells whether the name is the atom's own text without reading its
  // characters.
  const bool atom_text = atom != 0 && name.local.data() == html::atom_name(name.atom).data();
  if (atom != 0 && atom < element_name_by_atom_.size()) {
    const std::uint32_t cached = element_name_by_atom_[atom];
    const std::uint32_t id = cached & ~from_atom_text;
    // `no_name` has the mark bit set as well, so it must be ruled out before the mark or the
    // number is used. Number 5 cached from atom text is stored as 0x80000005 and masked back to 5;
    // an unmarked number serves only after the text comparison.
    if (cached != no_name &&
        ((atom_text && (cached & from_atom_text)) || equals_ascii_lowercase(name.local, store_.name_text(id))))
      return id;
  }
  // A lowercase copy is built only when an ASCII capital is present.
  bool upper = false;
  for (char c : name.local) upper |= c >= 'A' && c <= 'Z';
  const std::uint32_t id = upper ? StoreInternals(store_).intern_name(ascii_lowercase(name.local))
                                 : StoreInternals(store_).intern_name(name.local);
  if (atom != 0)
    put(element_name_by_atom_, static_cast<std::uint32_t>(atom), atom_text ? id | from_atom_text : id, no_name);
  return id;
}

std::uint32_t HtmlSink::attribute_name_id(const html::QualifiedName& name) {
  // `xlink:href` shares its text with `href`: numbered apart, past the atom cache.
  if (name.ns != html::Namespace::None)
    return store_.intern_qualified_name(NameRole::Attribute, namespace_id(name.ns), name.prefix, name.local);
  // Adjusted foreign names ("viewBox") share the atom of their lowercase form: compare.
  const auto atom = static_cast<std::size_t>(name.atom);
  // The slot of an atom holds one spelling at a time. If "viewbox" is cached and "viewBox"
  // arrives, the comparison fails, the name is interned and its number replaces the cached one,
  // unmarked.
  if (atom != 0 && atom < attribute_name_by_atom_.size()) {
    const std::uint32_t cached = attribute_name_by_atom_[atom];
    const std::uint32_t id = cached & ~from_atom_text;
    if (cached != no_name && store_.name_text(id) == name.local) return id;
  }
  const std::uint32_t id = StoreInternals(store_).intern_name(name.local);
  if (atom != 0) put(attribute_name_by_atom_, static_cast<std::uint32_t>(atom), id, no_name);
  return id;
}

std::uint32_t HtmlSink::attribute_name_id(const html::TokenAttribute& attribute) {
  // A token attribute with an atom is spelled exactly as the atom: a marked number serves.
  const auto atom = static_cast<std::size_t>(attribute.atom);
  if (atom != 0 && atom < attribute_name_by_atom_.size()) {
    // An unmarked number may belong to another spelling of the atom, so it counts as a miss here
    // and is replaced by a marked one.
    const std::uint32_t cached = attribute_name_by_atom_[atom];
    if (cached != no_name && (cached & from_atom_text)) return cached & ~from_atom_text;
  }
  const std::uint32_t id = StoreInternals(store_).intern_name(attribute.name);
  if (atom != 0) put(attribute_name_by_atom_, static_cast<std::uint32_t>(atom), id | from_atom_text, no_name);
  return id;
}

NodeId HtmlSink::create_element(const html::QualifiedName& name, std::span<const html::Attribute> attributes,
                                html::ElementFlags flags) {
  attribute_buffer_.clear();
  // Only a name without a known atom is scanned for quotes.
  for (const html::Attribute& a : attributes)
    if (a.name.atom != html::Atom::Unknown || !has_quote(a.name.local))
      attribute_buffer_.push_back(NamedAttributeInit{attribute_name_id(a.name), a.value});
  const NodeId element =
      StoreInternals(store_).create_element_with_named_attributes(element_name_id(name), attribute_buffer_);
  note_element(element, name, flags);
  return element;
}

NodeId HtmlSink::create_html_element(const html::QualifiedName& name, std::span<const html::TokenAttribute> attributes,
                                     html::ElementFlags flags) {
  attribute_buffer_.clear();
  for (const html::TokenAttribute& a : attributes)
    if (a.atom != html::Atom::Unknown || !has_quote(a.name))
      attribute_buffer_.push_back(NamedAttributeInit{attribute_name_id(a), a.value});
  // The tokenizer dropped repeated names, and dropping quoted ones makes none.
  const NodeId element =
      StoreInternals(store_).create_element_with_distinct_attributes(element_name_id(name), attribute_buffer_);
  note_element(element, name, flags);
  return element;
}

void HtmlSink::note_element(NodeId element, const html::QualifiedName& name, html::ElementFlags flags) {
  // Has to run for each element right after its creation, in creation order: name_entry() finds
  // names by distance from this first payload, and one skipped element would shift all later
  // answers.
  if (element_names_.empty()) first_element_payload_ = store_.slot(element).payload;
  element_names_.push_back(ElementName{name.local, name.atom, name.ns});
  tables_made_ |= name.atom == html::Atom::Table;
  if (flags.template_element) {
    // The builder flags only HTML `template` elements, which the store has already given
    // a content fragment; anything else is a builder fault.
    const auto content = store_.template_content(element);
    NC_CHECK(content && *content, "the parser flagged a non-template element as a template");
    put(template_contents_, element.index, (*content)->index, no_slot);
  }
  if (flags.annotation_xml_integration_point) put(annotation_xml_integration_points_, element.index, true, false);
}

void HtmlSink::flush_text() {
  if (!pending_text_node_) return;
  record(store_.set_node_value(*pending_text_node_, pending_text_));
  pending_text_.clear();
  pending_text_node_.reset();
}

// The pending node is tested first because the store's copy of its text is out of date; extending
// that copy in place would lose the gathered pieces. For any other node the buffer is flushed
// before it can be reused.
void HtmlSink::merge_text(NodeId target, std::string_view text) {
  if (pending_text_node_ == target) {
    pending_text_ += text;
    return;
  }
  flush_text();
  if (StoreInternals(store_).extend_character_data_in_place(target, text)) return;
  // Callers pass only nodes they have just seen to be Text, so the value is read unchecked.
  const std::string_view old = *store_.character_data(target);
  pending_text_.reserve(old.size() + text.size());
  pending_text_.assign(old);
  pending_text_ += text;
  pending_text_node_ = target;
}

void HtmlSink::append_text(const NodeId& parent, std::string_view text) {
  if (text.empty()) return;
  if (!store_.is_valid(parent)) return record_invalid(parent);
  const std::uint32_t last = store_.slot(parent).last_child;
  // Text after a Text node extends it, so consecutive pieces such as "a", "&", "b" end up as one
  // node "a&b".
  if (last != no_slot && store_.slot(last).kind == NodeKind::Text) return merge_text(id_at(last), text);
  const NodeId node = store_.create_text(text);
  if (!StoreInternals(store_).append_unlinked_leaf(parent, node)) record(store_.append_child(parent, node));
}

void HtmlSink::insert_before(const NodeId& sibling, const NodeId& node) {
  if (!store_.is_valid(sibling)) return record_invalid(sibling);
  const std::uint32_t parent = store_.slot(sibling).parent;
  // Without a parent there is no place before `sibling`; the request is dropped and no error is
  // recorded.
  if (parent == no_slot) return;
  if (tables_made_) note_placement(id_at(parent), node);
  record(store_.insert_before(id_at(parent), node, sibling));
}

void HtmlSink::insert_text_before(const NodeId& sibling, std::string_view text) {
  if (text.empty()) return;
  if (!store_.is_valid(sibling)) return record_invalid(sibling);
  const NodeSlot& s = store_.slot(sibling);
  if (s.parent == no_slot) return;
  if (s.previous_sibling != no_slot && store_.slot(s.previous_sibling).kind == NodeKind::Text)
    return merge_text(id_at(s.previous_sibling), text);
  // Read through `s` before create_text adds a node, as the slot reference need not survive that.
  const NodeId parent = id_at(s.parent);
  record(store_.insert_before(parent, store_.create_text(text), sibling));
}

void HtmlSink::append_based_on_parent_node(const NodeId& element, const NodeId& previous, const NodeId& node) {
  if (!store_.is_valid(element)) return record_invalid(element);
  // This is the placement for content misplaced in a table: before the table when it has a parent,
  // otherwise at the end of `previous`.
  if (store_.slot(element).parent != no_slot) return insert_before(element, node);
  append(previous, node);
}

void HtmlSink::append_text_based_on_parent_node(const NodeId& element, const NodeId& previous, std::string_view text) {
  if (!store_.is_valid(element)) return record_invalid(element);
  if (store_.slot(element).parent != no_slot) return insert_text_before(element, text);
  append_text(previous, text);
}

void HtmlSink::append_doctype(std::string_view name, std::string_view public_id, std::string_view system_id) {
  const NodeId doctype = store_.create_doctype(std::string(name), std::string(public_id), std::string(system_id));
  record(store_.append_child(document_, doctype));
}

NodeId HtmlSink::template_contents(const NodeId& element) {
  NC_CHECK(element.index < template_contents_.size() && template_contents_[element.index] != no_slot,
           "the parser requested template contents for a non-template node");
  return id_at(template_contents_[element.index]);
}

std::optional<std::size_t> HtmlSink::name_entry(NodeId element) const {
  if (element.index >= store_.slot_count()) return std::nullopt;
  const NodeSlot& s = store_.slot(element.index);
  // Elements already in the store before this parse, such as the target of a fragment parse, have
  // smaller payloads and get no entry. The test also keeps the unsigned subtraction below from
  // wrapping. With a first payload of 40, payload 42 gives entry 2.
  if (s.kind != NodeKind::Element || s.payload < first_element_payload_) return std::nullopt;
  const std::size_t entry = s.payload - first_element_payload_;
  if (entry >= element_names_.size()) return std::nullopt;
  return entry;
}

const html::QualifiedName& HtmlSink::element_name(const NodeId& element) {
  const auto entry = name_entry(element);
  NC_CHECK(entry.has_value(), "the parser requested a name for a non-element node");
  const ElementName& e = element_names_[*entry];
  // The returned reference is to this one member, so the next call overwrites the answer.
  answered_name_ = html::QualifiedName{e.ns, e.atom, e.local, {}};
  return answered_name_;
}

void HtmlSink::add_attrs_if_missing(const NodeId& element, std::span<const html::Attribute> attributes) {
  for (const html::Attribute& a : attributes) {
    if (has_quote(a.name.local)) continue;
    // Looked up again for each attribute because the previous round may have changed the element.
    // With class="a" present, adding class="b" and id="x" sets only the id.
    const std::optional<ElementData> data = store_.element_data(element);
    if (!data) return record_invalid(element);
    if (data->attributes.contains_key(a.name.local)) continue;  // the first value wins
    record(store_.set_attribute(element, a.name.local, a.value));
  }
}

void HtmlSink::remove_from_parent(const NodeId& node) {
  if (!store_.is_valid(node)) return record_invalid(node);
  if (store_.slot(node).parent == no_slot) return;
  record(store_.detach(node));
}

void HtmlSink::reparent_children(const NodeId& node, const NodeId& new_parent) {
  if (!store_.is_valid(node)) return record_invalid(node);
  // Without this return the loop below would not end, since each child would go back into the list
  // being emptied.
  if (node == new_parent) return;  // moving every child to the end of its own list changes nothing
  if (tables_made_ && (has_atom(new_parent, html::Atom::P) || has_atom(new_parent, html::Atom::Caption)))
    table_under_p_or_caption_ = true;  // whether a table is among the children or not
  for (std::uint32_t child = store_.slot(node).first_child; child != no_slot; child = store_.slot(node).first_child) {
    const auto moved = store_.append_child(new_parent, id_at(child));
    // A child that could not be moved stays first in the list, so going on would retry it forever.
    if (!moved) return record(moved);
  }
}

}  // namespace nc::parser
