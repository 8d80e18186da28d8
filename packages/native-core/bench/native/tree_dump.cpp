// bench_tree_dump: prints our parse of each file in the html5lib tree format, the form
// the parse5 differential test compares.
//
//   bench_tree_dump [--no-scripting] file...
//
// With one file the dump is printed as it is; with several, each dump is preceded by a
// line of a NUL byte and the path (no tree text holds a NUL: the parser replaces or drops
// them). Scripting is on, as in parse5's default, unless --no-scripting.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/tree_builder.h"
#include "tree/recording_sink.h"

int main(int argc, char** argv) {
  std::vector<std::string> files;
  html::ParseOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--no-scripting") options.scripting = false;
    else files.emplace_back(argv[i]);
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: bench_tree_dump file...\n");
    return 2;
  }
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", file.c_str());
      return 2;
    }
    std::ostringstream buffer;
    buffer << in.rdbuf();
    const std::string html = buffer.str();
    html::testing::RecordingSink sink;
    html::parse_document(html, sink, options);
    if (files.size() > 1) std::printf("%c%s\n", 0, file.c_str());
    const std::string out = sink.dump();
    std::fwrite(out.data(), 1, out.size(), stdout);
  }
  return 0;
}
