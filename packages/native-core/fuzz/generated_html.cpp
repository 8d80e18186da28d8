// Fuzz target: a document made by the structure-aware generator (html_generator.h) from
// the input's bytes, then the checks of html_tree (the recorded tree's links, and the same
// tree when tokenized ahead on the worker thread) and of document_roundtrip (store
// invariants, serialization settling).
#include <cstdint>
#include <string>

#include "html/parse_options.h"
#include "html/token_pipe.h"
#include "html/tree_builder.h"
#include "html_generator.h"
#include "roundtrip_check.h"
#include "tree/recording_sink.h"
#include "tree_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nc::fuzz::Input in(data, size);
  const std::uint8_t mode = in.byte();
  const std::string html = nc::fuzz::HtmlGenerator(in).document();
  html::ParseOptions options;
  options.scripting = !(mode & 1);
  html::testing::RecordingSink sink;
  html::parse_document(html, sink, options);
  nc::fuzz::check_tree(sink);
  options.tokenize_ahead_from = 0;
  html::testing::RecordingSink ahead;
  html::TokenPipe pipe = html::start_token_pipe(html, options);
  html::parse_document(html, ahead, options, &pipe);
  NC_FUZZ_CHECK(ahead.dump(0) == sink.dump(0), "the tree differs when tokenized ahead:\n" + html);
  nc::fuzz::roundtrip::check_round_trip(html);
  return 0;
}
