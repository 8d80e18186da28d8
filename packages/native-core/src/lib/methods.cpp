// The operations behind the NativeDocument methods and their table. Each
// operation is one call into the store, the selector engine or the HTML layer;
// argument and result kinds are read from its parameter and return types.
#include "lib/methods.h"

#include <algorithm>
#include <array>

#include "lib/invoke.h"
#include "lib/output_text.h"
#include "parser/fragment_parser.h"
#include "query/queries.h"
#include "serializer/serializer.h"

namespace nc::napi {
namespace {

using Doc = NativeDocument;
using Nodes = std::vector<NodeId>;
using Strings = std::vector<std::string>;
using OptNode = std::optional<NodeId>;
using OptString = std::optional<std::string>;

// --- store core -------------------------------------------------------------------
NodeId document_node(Doc& d) { return d.store.document(); }
// These four lookups return a plain NodeId and no StoreResult, so finish() takes its last branch
// and gives the value straight to to_js; the operation has no error of its own to throw.
NodeId document_element(Doc& d) { return d.store.document_element(); }
NodeId head(Doc& d) { return d.store.head(); }
NodeId body(Doc& d) { return d.store.body(); }
// An absent doctype is an ordinary answer here: the empty optional goes to to_js as a value and
// nothing is thrown.
OptNode document_type(Doc& d) { return d.store.document_type(); }
// One body serves three methods. The member pointer is a template argument and not a parameter, so
// each instantiation keeps the shape R(Doc&, NodeId) that FunctionTraits matches, and JavaScript
// passes only the node number.
template <std::string DoctypeData::*Field>
StoreResult<std::string> doctype_field(Doc& d, NodeId n) {
  // The store lends a pointer to its own record. The return below copies the chosen string out of
  // it, so the result stays valid whatever happens to the record afterwards.
  const DoctypeData* doctype = NC_TRY(d.store.doctype(n));
  return doctype->*Field;
}
// These constants are already function pointers, which is why the table writes
// invoke<document_type_name> without the ampersand the other entries have.
constexpr auto document_type_name = &doctype_field<&DoctypeData::name>;
constexpr auto document_type_public_id = &doctype_field<&DoctypeData::public_id>;
constexpr auto document_type_system_id = &doctype_field<&DoctypeData::system_id>;
NodeId create_element(Doc& d, std::string name) { return d.store.create_element(name); }
// Strings are taken by value throughout: invoke_steps moves each converted argument out of its
// tuple, so the operation owns the text and can pass it on with std::move.
NodeId create_text_node(Doc& d, std::string data) { return d.store.create_text(std::move(data)); }
NodeId create_comment(Doc& d, std::string data) { return d.store.create_comment(std::move(data)); }
NodeId create_document_fragment(Doc& d) { return d.store.create_document_fragment(); }
// Three parameters of the same type are told apart by position alone: argv[0] becomes name,
// argv[1] public_id and argv[2] system_id. Reordering them here would still compile but would
// change what JavaScript callers get.
NodeId create_document_type(Doc& d, std::string name, std::string public_id, std::string system_id) {
  return d.store.create_doctype(std::move(name), std::move(public_id), std::move(system_id));
}
// The node number comes from the caller, so looking it up can fail; the StoreResult carries that
// error back and finish() throws it. Negative numbers do not reach the operation, because
// invoke_steps rejects them first.
StoreResult<std::string> node_name(Doc& d, NodeId n) { return d.store.node_name(n); }
StoreResult<std::int32_t> node_type(Doc& d, NodeId n) { return d.store.node_type(n); }
// There are two layers of outcome. An error in the StoreResult is thrown, while an empty OptString
// inside a successful result is a value of its own, distinct from an empty string.
StoreResult<OptString> node_value(Doc& d, NodeId n) { return d.store.node_value(n); }
// With StoreResult<void> a success carries no value, so finish() returns undefined to JavaScript.
StoreResult<void> set_node_value(Doc& d, NodeId n, std::string v) { return d.store.set_node_value(n, std::move(v)); }
StoreResult<OptNode> template_content(Doc& d, NodeId n) { return d.store.template_content(n); }

// --- mutation -----------------------------------------------------------------------
StoreResult<NodeId> append_child(Doc& d, NodeId p, NodeId c) { return d.store.append_child(p, c); }
StoreResult<NodeId> insert_before(Doc& d, NodeId p, NodeId c, OptNode r) { return d.store.insert_before(p, c, r); }
StoreResult<NodeId> remove_child(Doc& d, NodeId p, NodeId c) { return d.store.remove_child(p, c); }
// All three are NodeIds and are filled from argv in this order, so the compiler would not notice
// two of them being swapped here or in the call to the store.
StoreResult<NodeId> replace_child(Doc& d, NodeId p, NodeId n, NodeId o) { return d.store.replace_child(p, n, o); }
// The list is one argument and is converted in full before the operation runs, so a list that
// fails conversion throws while the tree is still untouched.
StoreResult<bool> replace_children(Doc& d, NodeId p, Nodes l) { return d.store.replace_children(p, l); }
StoreResult<bool> append_children(Doc& d, NodeId p, Nodes l) { return d.store.append_children(p, l); }
StoreResult<void> clear_children(Doc& d, NodeId n) { return d.store.clear_children(n); }
// Appending is insertion without a reference node. Both fragment methods end in the same store
// call, so a change to insert_document_fragment in the store affects appendDocumentFragment as
// well.
StoreResult<bool> append_document_fragment(Doc& d, NodeId p, NodeId f) {
  return d.store.insert_document_fragment(p, f, std::nullopt);
}
StoreResult<bool> insert_document_fragment(Doc& d, NodeId p, NodeId f, OptNode r) {
  return d.store.insert_document_fragment(p, f, r);
}

// --- traversal ----------------------------------------------------------------------
StoreResult<OptNode> parent_node(Doc& d, NodeId n) { return d.store.parent_node(n); }
// For the single-node steps of this group, an empty optional means there is no such node, which is
// a normal end of a walk; only a failed lookup of n itself comes back as an error.
StoreResult<OptNode> first_child(Doc& d, NodeId n) { return d.store.first_child(n); }
StoreResult<OptNode> last_child(Doc& d, NodeId n) { return d.store.last_child(n); }
StoreResult<OptNode> next_sibling(Doc& d, NodeId n) { return d.store.next_sibling(n); }
StoreResult<OptNode> previous_sibling(Doc& d, NodeId n) { return d.store.previous_sibling(n); }
// The result is a vector of its own, not a view of the tree: a list already returned to JavaScript
// does not follow later insertions or removals.
StoreResult<Nodes> child_nodes(Doc& d, NodeId n) { return d.store.children(n); }
StoreResult<Nodes> element_children(Doc& d, NodeId n) { return d.store.element_children(n); }
StoreResult<OptNode> first_element_child(Doc& d, NodeId n) { return d.store.first_element_child(n); }
StoreResult<OptNode> last_element_child(Doc& d, NodeId n) { return d.store.last_element_child(n); }
StoreResult<OptNode> next_element_sibling(Doc& d, NodeId n) { return d.store.next_element_sibling(n); }
StoreResult<OptNode> previous_element_sibling(Doc& d, NodeId n) { return d.store.previous_element_sibling(n); }
StoreResult<std::uint32_t> child_element_count(Doc& d, NodeId n) { return d.store.child_element_count(n); }
StoreResult<bool> contains(Doc& d, NodeId n, NodeId o) { return d.store.contains(n, o); }
StoreResult<bool> is_connected(Doc& d, NodeId n) { return d.store.is_connected(n); }
StoreResult<std::int32_t> compare_document_position(Doc& d, NodeId n, NodeId o) {
  return d.store.compare_document_position(n, o);
}
StoreResult<Nodes> ancestor_path_ids(Doc& d, NodeId n) { return d.store.ancestor_path(n); }
StoreResult<Nodes> document_order_ids(Doc& d, NodeId n) { return d.store.document_order(n); }
StoreResult<Nodes> document_order_ids_by_filter(Doc& d, NodeId n, std::uint32_t mask) {
  return d.store.document_order_by_filter(n, mask);
}

// --- attributes and element lookups -----------------------------------------------
StoreResult<OptString> get_attribute(Doc& d, NodeId n, std::string name) { return d.store.get_attribute(n, name); }
StoreResult<void> set_attribute(Doc& d, NodeId n, std::string name, std::string value) {
  return d.store.set_attribute(n, std::move(name), std::move(value));
}
StoreResult<void> remove_attribute(Doc& d, NodeId n, std::string name) { return d.store.remove_attribute(n, name); }
StoreResult<Strings> attribute_names(Doc& d, NodeId n) { return d.store.attribute_names(n); }
StoreResult<OptNode> element_by_id(Doc& d, NodeId root, std::string id) { return d.store.element_by_id(root, id); }
// Unlike element_by_id this takes no root, so there is no node number that could be wrong. It
// returns the bare list, and an id without matches need not be an error.
Nodes elements_by_id(Doc& d, std::string id) { return d.store.elements_by_id(id); }
StoreResult<Nodes> elements_by_name(Doc& d, NodeId root, std::string name) {
  return d.store.elements_by_name(root, name);
}
StoreResult<Nodes> elements_by_class_name(Doc& d, NodeId root, std::string names) {
  return d.store.elements_by_class_name(root, names);
}

// --- forms, labels, named properties --------------------------------------------
StoreResult<Nodes> form_control_ids(Doc& d, NodeId n) { return d.store.form_control_ids(n); }
StoreResult<OptNode> label_control_id(Doc& d, NodeId n) { return d.store.label_control_id(n); }
StoreResult<Nodes> label_ids_for_control(Doc& d, NodeId n) { return d.store.label_ids_for_control(n); }
StoreResult<Nodes> option_element_ids(Doc& d, NodeId n) { return d.store.option_element_ids(n); }
StoreResult<Nodes> custom_element_candidate_ids(Doc& d, NodeId n) { return d.store.custom_element_candidates(n); }
StoreResult<Nodes> window_named_property_candidate_ids(Doc& d, NodeId n) {
  return d.store.window_named_property_candidates(n);
}

// --- text content, normalization, cloning -----------------------------------------
StoreResult<NodeId> append_text_child(Doc& d, NodeId p, std::string text) {
  return d.store.append_text_child(p, std::move(text));
}
StoreResult<NodeId> append_child_with_text_init(Doc& d, NodeId p, NodeId c, OptString text) {
  return d.store.append_child_with_text_init(p, c, std::move(text));
}
// The precheck of append_child_with_element_init. std::apply hands it the whole argument tuple, so
// its parameters must mirror that operation's after the document, used or not; they are const
// references because the same tuple is moved into the operation afterwards. It runs before the
// negative-number test, so a call with a negative parent and lists of unequal length reports the
// lengths.
std::optional<JsError> check_attribute_pairs(const NodeId&, const NodeId&, const Strings& names, const Strings& values,
                                             const OptString&) {
  // The operation indexes values by the positions of names. With three names and two values its
  // loop would read values[2], past the end, so unequal lengths have to stop the call here.
  if (names.size() != values.size())
    return JsError{"GenericFailure", "attribute name/value arrays must have the same length"};
  return std::nullopt;
}
// Relies on check_attribute_pairs having run: the loop below does not compare the lengths itself,
// so the table entry must keep naming that precheck.
StoreResult<NodeId> append_child_with_element_init(Doc& d, NodeId p, NodeId c, Strings names, Strings values,
                                                   OptString text) {
  std::vector<std::pair<std::string, std::string>> pairs;
  pairs.reserve(names.size());
  // Entry i of both lists forms one pair, in the order given: names {id, class} with values {a, b}
  // become (id, a), (class, b). The strings are moved, which leaves both argument lists with
  // hollow entries that are not read again.
  for (std::size_t i = 0; i < names.size(); ++i) pairs.emplace_back(std::move(names[i]), std::move(values[i]));
  return d.store.append_child_with_element_init(p, c, std::move(pairs), std::move(text));
}
// A single name and value cannot differ in number, so this needs no precheck, and it calls the
// store's overload for one attribute without building a vector of pairs.
StoreResult<NodeId> append_child_with_attribute_and_text_init(Doc& d, NodeId p, NodeId c, std::string name,
                                                              std::string value, OptString text) {
  return d.store.append_child_with_element_init(p, c, std::move(name), std::move(value), std::move(text));
}
StoreResult<NodeId> clone_node(Doc& d, NodeId n, bool deep) { return d.store.clone_node(n, deep); }
StoreResult<void> set_text_content(Doc& d, NodeId n, std::string text) {
  return d.store.set_text_content(n, std::move(text));
}
StoreResult<bool> normalize_subtree(Doc& d, NodeId n) {
  // The starting node is checked on its own before normalize_children is called, so a bad number
  // ends the call before any text is touched.
  NC_TRY_VOID(d.store.validate(n));
  // normalize_children reports through this reference, while its return value carries only success
  // or failure. It must start as false, so that a subtree in which nothing was altered yields
  // false.
  bool changed = false;
  NC_TRY_VOID(d.store.normalize_children(n, changed));
  return changed;
}

// --- fragments and inner HTML -----------------------------------------------------
StoreResult<NodeId> create_html_fragment(Doc& d, std::string html, std::string context) {
  return parser::create_html_fragment(d.store, html, context);
}
// The optional reference node stands before the markup, so a JavaScript caller without one must
// still fill argv[1]; leaving it out would shift html into its place.
StoreResult<bool> insert_html_fragment(Doc& d, NodeId p, OptNode r, std::string html, std::string context) {
  return parser::insert_html_fragment(d.store, p, r, html, context);
}
StoreResult<bool> replace_with_html_fragment(Doc& d, NodeId n, std::string html, std::string context) {
  return parser::replace_with_html_fragment(d.store, n, html, context);
}
// Takes the parsing context from the node itself, whereas set_inner_html_with_context lets the
// caller name it; both then go through parser::set_html_fragment. The context is an argument of
// that call, so it is worked out before the node's content is replaced.
StoreResult<void> set_inner_html(Doc& d, NodeId n, std::string html) {
  return parser::set_html_fragment(d.store, n, html, parser::inner_html_context(d.store, n));
}
StoreResult<void> set_inner_html_with_context(Doc& d, NodeId n, std::string html, std::string context) {
  return parser::set_html_fragment(d.store, n, html, context);
}

// --- serialization and text content -------------------------------------------------
StoreResult<OutputText> serialize_node(Doc& d, NodeId n) {
  // The text is written into a buffer this function does not own, and OutputText carries only its
  // address. The buffer must therefore stay unchanged until finish() has made the JavaScript
  // string; report_external_memory runs in between and must not write to it.
  serializer::OutputBuffer& out = output_buffer();
  // On an error the function leaves before an OutputText is made, so a partly written buffer is
  // not handed on as a result.
  NC_TRY_VOID(serializer::serialize_node_into(d.store, n, out));
  return OutputText{&out};
}
StoreResult<OutputText> serialize_children(Doc& d, NodeId n) {
  serializer::OutputBuffer& out = output_buffer();
  NC_TRY_VOID(serializer::serialize_children_into(d.store, n, out));
  return OutputText{&out};
}
// Plain text takes the same route as markup: it is written to the output buffer and returned by
// address, without an intermediate std::string.
StoreResult<OutputText> text_content(Doc& d, NodeId n) {
  serializer::OutputBuffer& out = output_buffer();
  NC_TRY_VOID(serializer::text_content_into(d.store, n, out));
  return OutputText{&out};
}

// --- selectors --------------------------------------------------------------------
SelectorResult<OptNode> query_selector(Doc& d, NodeId root, std::string text) {
  // The nc:: prefix is needed because this wrapper has the same name as the engine's function, and
  // unqualified lookup would find the wrapper first. The four selector operations share the
  // document's selector_cache, so it lives as long as that NativeDocument and is not shared
  // between documents.
  return nc::query_selector(d.store, d.selector_cache, root, text);
}
SelectorResult<Nodes> query_selector_all(Doc& d, NodeId root, std::string text) {
  return nc::query_selector_all(d.store, d.selector_cache, root, text);
}
SelectorResult<bool> matches_selector(Doc& d, NodeId node, std::string text) {
  return nc::matches_selector(d.store, d.selector_cache, node, text);
}
SelectorResult<OptNode> closest(Doc& d, NodeId node, std::string text) {
  return nc::closest(d.store, d.selector_cache, node, text);
}

// Each entry instantiates invoke for one operation, which fixes its argument and result
// conversions at compile time. To add a method, write an operation whose first parameter is Doc&,
// then put its entry at the sorted position; an operation of another shape has no matching
// FunctionTraits and does not compile.
constexpr MethodEntry methods[] = {
    {"ancestorPathIds", &invoke<&ancestor_path_ids>},
    {"appendChild", &invoke<&append_child>},
    {"appendChildWithAttributeAndTextInit", &invoke<&append_child_with_attribute_and_text_init>},
    {"appendChildWithElementInit", &invoke<&append_child_with_element_init, &check_attribute_pairs>},
    {"appendChildWithTextInit", &invoke<&append_child_with_text_init>},
    {"appendChildren", &invoke<&append_children>},
    {"appendDocumentFragment", &invoke<&append_document_fragment>},
    {"appendTextChild", &invoke<&append_text_child>},
    {"attributeNames", &invoke<&attribute_names>},
    {"body", &invoke<&body>},
    {"childElementCount", &invoke<&child_element_count>},
    {"childNodes", &invoke<&child_nodes>},
    {"clearChildren", &invoke<&clear_children>},
    {"cloneNode", &invoke<&clone_node>},
    {"closest", &invoke<&closest>},
    {"compareDocumentPosition", &invoke<&compare_document_position>},
    {"contains", &invoke<&contains>},
    {"createComment", &invoke<&create_comment>},
    {"createDocumentFragment", &invoke<&create_document_fragment>},
    {"createDocumentType", &invoke<&create_document_type>},
    {"createElement", &invoke<&create_element>},
    {"createHtmlFragment", &invoke<&create_html_fragment>},
    {"createTextNode", &invoke<&create_text_node>},
    {"customElementCandidateIds", &invoke<&custom_element_candidate_ids>},
    {"documentElement", &invoke<&document_element>},
    {"documentNode", &invoke<&document_node>},
    {"documentOrderIds", &invoke<&document_order_ids>},
    {"documentOrderIdsByFilter", &invoke<&document_order_ids_by_filter>},
    {"documentType", &invoke<&document_type>},
    {"documentTypeName", &invoke<document_type_name>},
    {"documentTypePublicId", &invoke<document_type_public_id>},
    {"documentTypeSystemId", &invoke<document_type_system_id>},
    {"elementById", &invoke<&element_by_id>},
    {"elementChildren", &invoke<&element_children>},
    {"elementsByClassName", &invoke<&elements_by_class_name>},
    {"elementsById", &invoke<&elements_by_id>},
    {"elementsByName", &invoke<&elements_by_name>},
    {"firstChild", &invoke<&first_child>},
    {"firstElementChild", &invoke<&first_element_child>},
    {"formControlIds", &invoke<&form_control_ids>},
    {"getAttribute", &invoke<&get_attribute>},
    {"head", &invoke<&head>},
    {"insertBefore", &invoke<&insert_before>},
    {"insertDocumentFragment", &invoke<&insert_document_fragment>},
    {"insertHtmlFragment", &invoke<&insert_html_fragment>},
    {"isConnected", &invoke<&is_connected>},
    {"labelControlId", &invoke<&label_control_id>},
    {"labelIdsForControl", &invoke<&label_ids_for_control>},
    {"lastChild", &invoke<&last_child>},
    {"lastElementChild", &invoke<&last_element_child>},
    {"matchesSelector", &invoke<&matches_selector>},
    {"nextElementSibling", &invoke<&next_element_sibling>},
    {"nextSibling", &invoke<&next_sibling>},
    {"nodeName", &invoke<&node_name>},
    {"nodeType", &invoke<&node_type>},
    {"nodeValue", &invoke<&node_value>},
    {"normalizeSubtree", &invoke<&normalize_subtree>},
    {"optionElementIds", &invoke<&option_element_ids>},
    {"parentNode", &invoke<&parent_node>},
    {"previousElementSibling", &invoke<&previous_element_sibling>},
    {"previousSibling", &invoke<&previous_sibling>},
    {"querySelector", &invoke<&query_selector>},
    {"querySelectorAll", &invoke<&query_selector_all>},
    {"removeAttribute", &invoke<&remove_attribute>},
    {"removeChild", &invoke<&remove_child>},
    {"replaceChild", &invoke<&replace_child>},
    {"replaceChildren", &invoke<&replace_children>},
    {"replaceWithHtmlFragment", &invoke<&replace_with_html_fragment>},
    {"serializeChildren", &invoke<&serialize_children>},
    {"serializeNode", &invoke<&serialize_node>},
    {"setAttribute", &invoke<&set_attribute>},
    {"setInnerHtml", &invoke<&set_inner_html>},
    {"setInnerHtmlWithContext", &invoke<&set_inner_html_with_context>},
    {"setNodeValue", &invoke<&set_node_value>},
    {"setTextContent", &invoke<&set_text_content>},
    {"templateContent", &invoke<&template_content>},
    {"textContent", &invoke<&text_content>},
    {"windowNamedPropertyCandidateIds", &invoke<&window_named_property_candidate_ids>},
};

// Order goes by code unit, so capitals come before small letters: appendChildWithTextInit stands
// before appendChildren because W (0x57) is less than r (0x72), and a name that is a prefix of
// another, such as appendChild, comes first. An entry put in the wrong place stops the build.
static_assert(std::ranges::is_sorted(methods, {}, &MethodEntry::js_name),
              "methods are registered in ascending code-unit order");

}  // namespace

// The array has internal linkage, so other source files reach it through this function. It has
// static storage, so the span stays valid for as long as the module is loaded.
std::span<const MethodEntry> method_table() { return methods; }

}  // namespace nc::napi
