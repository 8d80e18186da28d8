// document_parser.h: whole-document parsing into a new store, and the one structural
// repair applied to parsed content (tables moved out of `p` and `caption`).
#pragma once

#include <string_view>

#include "document/document_store.h"
#include "html/parse_options.h"

namespace nc::parser {

// Parses a complete HTML text (UTF-8) into a new store: the tree builder over an empty
// document through HtmlSink, then the table repair, then the document pointers.
[[nodiscard]] StoreResult<DocumentStore> parse_html_document(std::string_view html);
// The same with the tree builder's options (errors are never collected, whatever
// `report_errors` says).
[[nodiscard]] StoreResult<DocumentStore> parse_html_document(std::string_view html, html::ParseOptions options);

// Moves every `table` child of a `p` (with the siblings after it) and of a `caption` out
// next to it, for the descendants of `root` (root itself not examined). The candidates are
// collected in document order before anything moves; template contents are not entered.
[[nodiscard]] StoreResult<void> normalize_malformed_table_content(DocumentStore& store, NodeId root);

}  // namespace nc::parser
