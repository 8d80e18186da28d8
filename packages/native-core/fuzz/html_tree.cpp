// Fuzz target: tokenizer + tree builder into the recording sink, as a whole document or
// as a fragment against one of a set of context elements, then the sink's tree checked:
// every child chain doubly linked and agreeing with parent links, no cycles, children only
// where a node can hold them, template contents as detached fragments; then printed.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "html/parse_options.h"
#include "html/tree_builder.h"
#include "tree/recording_sink.h"

namespace {

using html::testing::RecordingSink;
using Kind = RecordingSink::Kind;
constexpr auto none = RecordingSink::none;

struct Context {
  html::Namespace ns;
  const char* name;
};
constexpr Context contexts[] = {
    {html::Namespace::Html, "body"},     {html::Namespace::Html, "div"},      {html::Namespace::Html, "td"},
    {html::Namespace::Html, "tr"},       {html::Namespace::Html, "table"},    {html::Namespace::Html, "tbody"},
    {html::Namespace::Html, "select"},   {html::Namespace::Html, "template"}, {html::Namespace::Html, "title"},
    {html::Namespace::Html, "textarea"}, {html::Namespace::Html, "script"},   {html::Namespace::Html, "style"},
    {html::Namespace::Html, "plaintext"}, {html::Namespace::Html, "noscript"}, {html::Namespace::Html, "html"},
    {html::Namespace::Html, "head"},     {html::Namespace::Html, "frameset"}, {html::Namespace::Html, "caption"},
    {html::Namespace::Html, "colgroup"}, {html::Namespace::Html, "p"},        {html::Namespace::Svg, "svg"},
    {html::Namespace::Svg, "foreignObject"}, {html::Namespace::MathMl, "math"}, {html::Namespace::MathMl, "annotation-xml"},
    {html::Namespace::Html, "xmp"},      {html::Namespace::Html, "iframe"},   {html::Namespace::Html, "unknown-el"},
};

void check_tree(const RecordingSink& sink) {
  const std::size_t count = sink.node_count();
  auto in_range = [&](RecordingSink::Handle h) { return h == none || h < count; };
  std::vector<std::uint8_t> is_contents(count, 0);
  for (RecordingSink::Handle h = 0; h < count; ++h) {
    const auto& n = sink.node(h);
    const std::string at = " at node " + std::to_string(h);
    NC_FUZZ_CHECK(in_range(n.parent) && in_range(n.first_child) && in_range(n.last_child) && in_range(n.prev) &&
                      in_range(n.next) && in_range(n.contents),
                  "link out of range" + at);
    NC_FUZZ_CHECK((n.first_child == none) == (n.last_child == none), "first/last child disagree" + at);
    if (n.parent == none) NC_FUZZ_CHECK(n.prev == none && n.next == none, "root with siblings" + at);
    if (n.first_child != none)
      NC_FUZZ_CHECK(n.kind == Kind::Document || n.kind == Kind::Element || n.kind == Kind::Fragment,
                    "children under a leaf" + at);
    RecordingSink::Handle prev = none;
    std::size_t steps = 0;
    for (auto c = n.first_child; c != none; prev = c, c = sink.node(c).next) {
      NC_FUZZ_CHECK(++steps <= count, "cycle in a child chain" + at);
      NC_FUZZ_CHECK(sink.node(c).parent == h, "child whose parent differs" + at);
      NC_FUZZ_CHECK(sink.node(c).prev == prev, "previous-sibling link differs" + at);
      NC_FUZZ_CHECK(sink.node(c).kind != Kind::Document, "document as a child" + at);
      if (sink.node(c).kind == Kind::Doctype) NC_FUZZ_CHECK(n.kind == Kind::Document, "doctype below an element" + at);
    }
    NC_FUZZ_CHECK(prev == n.last_child, "last-child link differs" + at);
    if (n.contents != none) {
      NC_FUZZ_CHECK(n.kind == Kind::Element, "contents on a non-element" + at);
      const auto& c = sink.node(n.contents);
      NC_FUZZ_CHECK(c.kind == Kind::Fragment && c.parent == none, "template contents not a detached fragment" + at);
      NC_FUZZ_CHECK(!is_contents[n.contents]++, "template contents shared" + at);
    }
  }
  // No cycle through parent links: walk up from every node, marking finished paths.
  std::vector<std::uint8_t> state(count, 0);
  for (RecordingSink::Handle h = 0; h < count; ++h) {
    auto n = h;
    while (n != none && state[n] == 0) {
      state[n] = 1;
      n = sink.node(n).parent;
    }
    NC_FUZZ_CHECK(n == none || state[n] == 2, "cycle through parent links at node " + std::to_string(n));
    for (n = h; n != none && state[n] == 1; n = sink.node(n).parent) state[n] = 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nc::fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const std::string_view text = in.rest();
  html::ParseOptions options;
  options.report_errors = mode & 0x80;  // both paths: with and without error reporting
  options.scripting = !(mode & 0x40);
  RecordingSink sink;
  const std::uint8_t which = mode & 0x3f;
  if (which < 24) {
    html::parse_document(text, sink, options);
    check_tree(sink);
    const std::string inline_dump = sink.dump(0);
    if (!options.report_errors) {
      // Tokenized on the worker thread ahead of the builder: the very same tree.
      options.tokenize_ahead_from = 0;
      RecordingSink ahead;
      html::TokenPipe pipe = html::start_token_pipe(text, options);
      html::parse_document(text, ahead, options, &pipe);
      NC_FUZZ_CHECK(ahead.dump(0) == inline_dump, "the tree differs when tokenized ahead");
    }
  } else {
    const Context& c = contexts[which % std::size(contexts)];
    const std::string_view local = c.name;
    html::QualifiedName name{c.ns, html::lookup_atom(local == "foreignObject" ? "foreignobject" : local), local, {}};
    html::parse_fragment(text, name, sink, options);
    check_tree(sink);
    (void)sink.dump(0);
  }
  return 0;
}
