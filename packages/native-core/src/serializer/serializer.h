// serializer.h: the system's HTML form of stored nodes, and their text content.
// The form is fixed: every attribute written with a double-quoted value, one set of
// escapes for text (no raw-text exception) and one for attribute values, a fixed list
// of void elements, template elements shown with their content fragment. Output is
// appended to one caller-owned buffer; nothing is built per node, and no walk recurses
// on tree depth. The store is only read.
#pragma once

#include <string>
#include <string_view>

#include "document/document_store.h"
#include "serializer/output_buffer.h"

namespace nc::serializer {

// Appends the serialization of `node` and its subtree. On failure (a link naming no
// live node) `out` is restored to what it held before the call.
[[nodiscard]] StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, OutputBuffer& out);
[[nodiscard]] StoreResult<void> serialize_node_into(const DocumentStore& store, NodeId node, std::string& out);

// The HTML standard's "serializing HTML fragments" of `node` (include_self false: its
// inner HTML; a template's content, nothing for an element that serializes as void) or
// of `node` and its subtree (include_self true: its outer HTML; a document's or
// fragment's children either way). Names as the DOM spells them (`linearGradient`,
// `xlink:href`), text of raw-text elements as it is, attribute values with & " < > and
// U+00A0 escaped. Restores `out` on failure.
[[nodiscard]] StoreResult<void> serialize_html_into(const DocumentStore& store, NodeId node, bool include_self,
                                                    OutputBuffer& out);

// The serializations of `node`'s own children, concatenated. No template redirection:
// a template element's children, not its content fragment.
[[nodiscard]] StoreResult<std::string> serialize_children(const DocumentStore& store, NodeId node);
// The same, appended to `out` (restored on failure).
[[nodiscard]] StoreResult<void> serialize_children_into(const DocumentStore& store, NodeId node, OutputBuffer& out);

// Appends the character data of every Text node below (or at) `node`, in document order;
// comments, doctypes and template contents contribute nothing. Restores `out` on failure.
[[nodiscard]] StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, OutputBuffer& out);
[[nodiscard]] StoreResult<void> text_content_into(const DocumentStore& store, NodeId node, std::string& out);

// Whether an element of this stored name is written without children and end tag.
[[nodiscard]] bool is_void_element(std::string_view name);

// The two escapes, appended to `out`. Text: & < > and U+00A0 (the bytes C2 A0) become
// &amp; &lt; &gt; &nbsp;. Attribute values: & " < become &amp; &quot; &lt;. Every
// other byte is copied as it is, so any byte sequence (malformed UTF-8 too) passes.
void append_escaped_text(OutputBuffer& out, std::string_view text);
void append_escaped_attribute(OutputBuffer& out, std::string_view value);

}  // namespace nc::serializer
