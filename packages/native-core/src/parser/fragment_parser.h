// fragment_parser.h: HTML fragments parsed against a context element into an existing
// store: a detached fragment, insertion before a reference node, replacement of a node,
// inner HTML. The parser's `html` root is dissolved into the receiving node, the table
// repair runs on it, and the document pointers are recomputed once the parse has run,
// whatever the outcome.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "document/document_store.h"
#include "parser/sink/html_sink.h"

namespace nc::parser {

// Runs the fragment parse with `target` as the sink's document and an HTML element named
// `context` (ASCII-lowercased) as context element; answers what finishing the sink yields.
[[nodiscard]] HtmlSink::Finished parse_fragment_into_sink(DocumentStore store, NodeId target, std::string_view html,
                                                          std::string_view context);

// When `root`'s only child is an `html` element, moves that element's children to the end
// of `root` and removes it.
[[nodiscard]] StoreResult<void> unwrap_fragment_document_element(DocumentStore& store, NodeId root);

// A new detached DocumentFragment holding the parsed nodes.
[[nodiscard]] StoreResult<NodeId> create_html_fragment(DocumentStore& store, std::string_view html,
                                                       std::string_view context);

// Parses into a new fragment, then moves its nodes into `parent` before `reference` (at
// the end without one). False when the markup produced no node.
[[nodiscard]] StoreResult<bool> insert_html_fragment(DocumentStore& store, NodeId parent,
                                                     std::optional<NodeId> reference, std::string_view html,
                                                     std::string_view context);

// Puts the parsed nodes where `node` stands and detaches it. False (nothing parsed) when
// the node has no parent.
[[nodiscard]] StoreResult<bool> replace_with_html_fragment(DocumentStore& store, NodeId node, std::string_view html,
                                                           std::string_view context);

// Detaches every child of `target` and parses the markup into it.
[[nodiscard]] StoreResult<void> set_html_fragment(DocumentStore& store, NodeId target, std::string_view html,
                                                  std::string_view context);

// The context `setInnerHtml` uses for a node: "html" for a Document, "div" for a
// DocumentFragment, an element's own name; empty for anything else.
[[nodiscard]] std::string inner_html_context(const DocumentStore& store, NodeId node);

}  // namespace nc::parser
