// Fragment parsing against a context element, inside the document's own store.
#include "parser/fragment_parser.h"

#include "html/tree_builder.h"
#include "parser/document_parser.h"

namespace nc::parser {
namespace {

// Parses into `target` and applies the common tail: the sink's error, the dissolving of
// the `html` root, the table repair. The store is back in `store` in every outcome.
StoreResult<void> parse_into(DocumentStore& store, NodeId target, std::string_view html, std::string_view context) {
  // The store is handed over by value, so `store` is moved-from until the next line puts it back.
  // That assignment comes before the error check, so a failed parse still returns the store to the
  // caller, with whatever was built left under `target`.
  auto [error, parsed] = parse_fragment_into_sink(std::move(store), target, html, context);
  store = std::move(parsed);
  if (error) return std::unexpected(*error);
  NC_TRY_VOID(unwrap_fragment_document_element(store, target));
  return normalize_malformed_table_content(store, target);
}

bool cannot_have_children(NodeKind kind) {
  return kind == NodeKind::Doctype || kind == NodeKind::Text || kind == NodeKind::Comment;
}

}  // namespace

HtmlSink::Finished parse_fragment_into_sink(DocumentStore store, NodeId target, std::string_view html,
                                            std::string_view context) {
  // `context_element` only views this string, and the sink keeps such views too, so `name` has to
  // outlive the parse.
  const std::string name = ascii_lowercase(context);
  const html::QualifiedName context_element{html::Namespace::Html, html::lookup_atom(name), name, {}};
  // The context element does not count as allowing scripting: a `noscript` context starts
  // in the data state. Everything else parses as in a document (scripting on).
  html::ParseOptions options;
  options.context_scripting = false;
  options.report_errors = false;
  HtmlSink sink(std::move(store), target);
  html::parse_fragment(html, context_element, sink, options);
  return std::move(sink).finish();
}

StoreResult<void> unwrap_fragment_document_element(DocumentStore& store, NodeId root) {
  NC_TRY_VOID(store.validate(root));
  // An empty parse result is no error: there is nothing to dissolve.
  const std::uint32_t first = store.slot(root).first_child;
  if (first == no_slot) return {};
  const NodeId html = id_at(first);
  NC_TRY_VOID(store.validate(html));
  const NodeSlot& h = store.slot(html);
  // A sibling after the first child means the `html` element is not the sole child, and `root` is
  // then left as it is.
  if (h.next_sibling != no_slot || h.kind != NodeKind::Element || store.element_at(first).name != "html") return {};
  // Appending takes the child out of `html`, so the first child is read again each round and order
  // is kept. With children a, b the root goes from [html] to [html, a] to [html, a, b], and the
  // removal below leaves [a, b].
  for (std::uint32_t child = h.first_child; child != no_slot; child = store.slot(html).first_child)
    NC_TRY_VOID(store.append_child(root, id_at(child)));
  NC_TRY_VOID(store.remove_child(root, html));
  return {};
}

StoreResult<NodeId> create_html_fragment(DocumentStore& store, std::string_view html, std::string_view context) {
  const NodeId fragment = store.create_document_fragment();
  auto result = parse_into(store, fragment, html, context);
  store.refresh_document_pointers();
  if (!result) return std::unexpected(result.error());
  return fragment;
}

StoreResult<bool> insert_html_fragment(DocumentStore& store, NodeId parent, std::optional<NodeId> reference,
                                       std::string_view html, std::string_view context) {
  NC_TRY_VOID(store.validate(parent));
  if (reference) NC_TRY_VOID(store.validate(*reference));
  const NodeId fragment = store.create_document_fragment();
  // The lambda confines the early return of NC_TRY_VOID, so a failed parse still reaches the
  // pointer refresh below.
  auto result = [&]() -> StoreResult<bool> {
    NC_TRY_VOID(parse_into(store, fragment, html, context));
    return store.insert_document_fragment(parent, fragment, reference);
  }();
  store.refresh_document_pointers();
  return result;
}

StoreResult<bool> replace_with_html_fragment(DocumentStore& store, NodeId node, std::string_view html,
                                             std::string_view context) {
  NC_TRY_VOID(store.validate(node));
  const std::uint32_t parent = store.slot(node).parent;
  if (parent == no_slot) return false;
  // `node` is the insertion reference, so it must stay attached until this is done; a failure here
  // leaves it in place. The answer "no node produced" is dropped: with empty markup, [a, node, c]
  // becomes [a, c] and the result is still true.
  NC_TRY_VOID(insert_html_fragment(store, id_at(parent), node, html, context));
  auto detached = store.detach(node);
  // The insertion refreshed the pointers while `node` was still attached, so they are recomputed
  // after the detach.
  store.refresh_document_pointers();
  if (!detached) return std::unexpected(detached.error());
  return true;
}

std::string inner_html_context(const DocumentStore& store, NodeId node) {
  if (!store.is_valid(node)) return {};
  switch (store.kind(node)) {
    case NodeKind::Document: return "html";
    case NodeKind::DocumentFragment: return "div";
    case NodeKind::Element: return std::string(store.element_name_at(node.index));
    default: return {};  // set_html_fragment rejects these kinds
  }
}

StoreResult<void> set_html_fragment(DocumentStore& store, NodeId target, std::string_view html,
                                    std::string_view context) {
  NC_TRY_VOID(store.validate(target));
  if (cannot_have_children(store.kind(target))) return std::unexpected(StoreError::invalid_parent(target));
  // Clearing must precede the parse: with old children still present, the parser's `html` root
  // would not be the only child and would not be dissolved. The old children are not put back when
  // the parse fails.
  NC_TRY_VOID(store.clear_children(target));
  auto result = parse_into(store, target, html, context);
  store.refresh_document_pointers();
  return result;
}

}  // namespace nc::parser
