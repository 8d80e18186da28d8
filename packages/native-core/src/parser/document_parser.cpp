// Document parsing and the table repair.
#include "parser/document_parser.h"

#include <vector>

#include "document/store_internals.h"
#include "html/tree_builder.h"
#include "parser/sink/html_sink.h"

namespace nc::parser {
namespace {

bool is_named(const DocumentStore& store, std::uint32_t index, std::string_view name) {
  return store.slot(index).kind == NodeKind::Element && store.element_at(index).name == name;
}

StoreResult<void> check_link(const DocumentStore& store, std::uint32_t index) {
  if (index >= store.slot_count()) return std::unexpected(StoreError::invalid_node(id_at(index)));
  return {};
}

// The first `table` child of X and every sibling after it go, in order, into X's parent
// directly after X.
StoreResult<void> move_tables_out_of_paragraph(DocumentStore& store, NodeId paragraph) {
  std::uint32_t child = store.slot(paragraph).first_child;
  for (; child != no_slot; child = store.slot(child).next_sibling) {
    NC_TRY_VOID(check_link(store, child));
    if (is_named(store, child, "table")) break;
  }
  if (child == no_slot) return {};
  const NodeId parent = id_at(store.slot(paragraph).parent);
  const std::optional<NodeId> after = DocumentStore::link(store.slot(paragraph).next_sibling);
  while (child != no_slot) {
    NC_TRY_VOID(check_link(store, child));
    const std::uint32_t next = store.slot(child).next_sibling;
    NC_TRY_VOID(store.insert_before(parent, id_at(child), after));
    child = next;
  }
  return {};
}

// Each `table` child of the caption goes directly after the caption, so several end up
// there in reverse order.
StoreResult<void> move_tables_out_of_caption(DocumentStore& store, NodeId caption) {
  const NodeId parent = id_at(store.slot(caption).parent);
  std::uint32_t child = store.slot(caption).first_child;
  while (child != no_slot) {
    NC_TRY_VOID(check_link(store, child));
    const std::uint32_t next = store.slot(child).next_sibling;
    if (is_named(store, child, "table"))
      NC_TRY_VOID(store.insert_before(parent, id_at(child), DocumentStore::link(store.slot(caption).next_sibling)));
    child = next;
  }
  return {};
}

}  // namespace

StoreResult<void> normalize_malformed_table_content(DocumentStore& store, NodeId root) {
  // Only `p` and `caption` elements are ever repaired, so only they are collected; the
  // order is the document order before any move, and moved nodes keep their turn.
  std::vector<NodeId> candidates;
  NC_TRY_VOID(store.collect_descendant_elements_matching(
      root, candidates, [](NodeId, const ElementData& e) { return e.name == "p" || e.name == "caption"; }));
  for (const NodeId x : candidates) {
    if (!store.is_valid(x)) continue;
    const NodeSlot& s = store.slot(x);
    if (s.parent == no_slot || s.first_child == no_slot) continue;
    if (store.element_at(x.index).name == "p") NC_TRY_VOID(move_tables_out_of_paragraph(store, x));
    else NC_TRY_VOID(move_tables_out_of_caption(store, x));
  }
  return {};
}

StoreResult<DocumentStore> parse_html_document(std::string_view html) {
  return parse_html_document(html, html::ParseOptions{});
}

StoreResult<DocumentStore> parse_html_document(std::string_view html, html::ParseOptions options) {
  options.report_errors = false;  // parse errors are not collected
  // Tokenizing starts on the worker while the store is set up.
  html::TokenPipe pipe = html::start_token_pipe(html, options);
  DocumentStore empty = DocumentStore::new_empty_document();
  StoreInternals(empty).reserve_for_input(html.size());
  StoreInternals(empty).defer_indexes();
  const NodeId document = empty.document();
  HtmlSink sink(std::move(empty), document);
  html::parse_document(html, sink, options, &pipe);
  const bool repair = sink.placed_table_under_paragraph_or_caption();
  auto [error, store] = std::move(sink).finish();
  if (error) return std::unexpected(*error);
  // The repair only moves `table` children of `p` and `caption` elements: a parse that
  // never put a table there leaves it nothing to do.
  if (repair) NC_TRY_VOID(normalize_malformed_table_content(store, document));
  store.refresh_document_pointers();
  StoreInternals(store).shrink_to_fit();
  return std::move(store);
}

}  // namespace nc::parser
