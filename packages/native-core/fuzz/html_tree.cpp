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
#include "tree_checks.h"

namespace {

using html::testing::RecordingSink;
using nc::fuzz::check_tree;

struct Context {
  html::Namespace ns;
  const char* name;
};
constexpr Context contexts[] = {
    {html::Namespace::Html, "body"},       {html::Namespace::Html, "div"},
    {html::Namespace::Html, "td"},         {html::Namespace::Html, "tr"},
    {html::Namespace::Html, "table"},      {html::Namespace::Html, "tbody"},
    {html::Namespace::Html, "select"},     {html::Namespace::Html, "template"},
    {html::Namespace::Html, "title"},      {html::Namespace::Html, "textarea"},
    {html::Namespace::Html, "script"},     {html::Namespace::Html, "style"},
    {html::Namespace::Html, "plaintext"},  {html::Namespace::Html, "noscript"},
    {html::Namespace::Html, "html"},       {html::Namespace::Html, "head"},
    {html::Namespace::Html, "frameset"},   {html::Namespace::Html, "caption"},
    {html::Namespace::Html, "colgroup"},   {html::Namespace::Html, "p"},
    {html::Namespace::Svg, "svg"},         {html::Namespace::Svg, "foreignObject"},
    {html::Namespace::MathMl, "math"},     {html::Namespace::MathMl, "annotation-xml"},
    {html::Namespace::Html, "xmp"},        {html::Namespace::Html, "iframe"},
    {html::Namespace::Html, "unknown-el"},
};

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
