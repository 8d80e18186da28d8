// tree_sink.h: the receiving end of the tree builder.
// The builder decides everything (insertion modes, foster parenting, the adoption agency
// algorithm, implied tags, error recovery) and reports each tree-construction request to a
// sink given as a template parameter: no virtual call per node. The sink carries the
// requests out on its own tree and answers the few questions asked back.
//
// Handles are the sink's own type (`typename Sink::Handle`, e.g. a node id); the builder
// only copies and passes them. Requests come in the order the standard's algorithm
// prescribes, one at a time, never re-entrantly. Texts arrive as slices that the sink
// copies if it keeps them; element QualifiedNames (not attribute names) stay valid until
// the parse returns, so a sink may keep them as they are.
#pragma once

#include <concepts>
#include <span>
#include <string_view>

#include "html/qualified_name.h"
#include "html/token.h"

namespace html {

// The two facts about a new element the sink needs at creation.
struct ElementFlags {
  bool template_element = false;                  // an HTML `template`: it gets a contents fragment
  bool annotation_xml_integration_point = false;  // MathML annotation-xml with an HTML encoding
};

enum class QuirksMode : std::uint8_t { NoQuirks, LimitedQuirks, Quirks };

// What a declarative shadow root asks for (from the template's attributes).
struct ShadowRootRequest {
  bool closed = false;  // shadowrootmode="closed"; otherwise "open"
  bool clonable = false;
  bool serializable = false;
  bool delegates_focus = false;
};

template <typename S>
concept TreeSink = requires(S& s, const typename S::Handle& h, std::string_view text, const QualifiedName& name,
                            std::span<const Attribute> attributes, ElementFlags flags, QuirksMode quirks,
                            const ShadowRootRequest& shadow) {
  typename S::Handle;
  requires std::copyable<typename S::Handle>;
  // The node the parse treats as its document.
  { s.document() } -> std::same_as<typename S::Handle>;
  // A new detached element with its attributes (in source order).
  { s.create_element(name, attributes, flags) } -> std::same_as<typename S::Handle>;
  // A new detached comment.
  { s.create_comment(text) } -> std::same_as<typename S::Handle>;
  // Append a node as the parent's last child.
  { s.append(h, h) } -> std::same_as<void>;
  // Append text as the parent's last child (merge it into a text node that is there).
  { s.append_text(h, text) } -> std::same_as<void>;
  // Insert a node before the sibling, in the sibling's parent: insert_before(sibling, node).
  { s.insert_before(h, h) } -> std::same_as<void>;
  // Insert text before the sibling (merge it into a text node just before it).
  { s.insert_text_before(h, text) } -> std::same_as<void>;
  // Foster parenting: (element, previous element, node): before element when it has a
  // parent, else appended to the previous element.
  { s.append_based_on_parent_node(h, h, h) } -> std::same_as<void>;
  // The same for text.
  { s.append_text_based_on_parent_node(h, h, text) } -> std::same_as<void>;
  // Append a doctype (name, public identifier, system identifier) to the document.
  { s.append_doctype(text, text, text) } -> std::same_as<void>;
  // The contents fragment of an element created with the template flag.
  { s.template_contents(h) } -> std::same_as<typename S::Handle>;
  // The qualified name of an element the sink created.
  { s.element_name(h) } -> std::convertible_to<const QualifiedName&>;
  // Whether an element was created with the annotation-xml integration point flag.
  { s.is_mathml_annotation_xml_integration_point(h) } -> std::same_as<bool>;
  // Whether two handles name the same node.
  { s.same_node(h, h) } -> std::same_as<bool>;
  // Repeated `html` / `body` start tags: add each attribute the element does not have.
  { s.add_attrs_if_missing(h, attributes) } -> std::same_as<void>;
  // Detach a node from its parent, if it has one.
  { s.remove_from_parent(h) } -> std::same_as<void>;
  // Move all children of the first node, in order, to the end of the second.
  { s.reparent_children(h, h) } -> std::same_as<void>;
  // The document's mode, as the DOCTYPE decided it.
  { s.set_quirks_mode(quirks) } -> std::same_as<void>;
  // A parse error: the standard's code for tokenizer errors, a short text for tree ones
  // (never called when ParseOptions::report_errors is off).
  { s.parse_error(text) } -> std::same_as<void>;
  // Attach a declarative shadow root to the host (first handle) for the template element
  // (second, never inserted); accepting means template_contents(template) answers the
  // shadow root from then on; false declines, and the builder makes an ordinary template.
  { s.attach_declarative_shadow_root(h, h, shadow) } -> std::same_as<bool>;
};

// Optional: a sink with `create_html_element(name, std::span<const TokenAttribute>,
// flags)` gets the attributes of HTML elements as the tokenizer made them (lowercase
// names, no namespace or prefix, no repeats), sparing a conversion per attribute. The
// atom of such a name is always the atom of its exact text.
template <typename S>
concept SinkTakesTokenAttributes = requires(S& s, const QualifiedName& name, std::span<const TokenAttribute> attributes,
                                            ElementFlags flags) {
  { s.create_html_element(name, attributes, flags) } -> std::same_as<typename S::Handle>;
};

// Optional: a sink with `void option_popped(Handle)` hears each HTML `option` element popped
// off the stack of open elements, the moment the standard's "maybe clone an option into
// selectedcontent" runs. Sinks without it lose nothing else.
template <typename S>
concept SinkHearsOptionPops = requires(S& s, const typename S::Handle& h) {
  s.option_popped(h);
};

}  // namespace html
