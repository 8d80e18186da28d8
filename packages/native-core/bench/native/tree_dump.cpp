// bench_tree_dump: prints our parse of each file in the html5lib tree format, the form
// the parse5 differential test compares.
//
//   bench_tree_dump [--no-scripting] file...
//   bench_tree_dump [--no-scripting] --stdin     documents on stdin, each after a line of its byte length
//
// With one file the dump is printed as it is; with several, each dump is preceded by a
// line of a NUL byte and the path (no tree text holds a NUL: the parser replaces or drops
// them). Scripting is on, as in parse5's default, unless --no-scripting. With --stdin every
// dump is ended by a NUL, in the order of the documents (the differential fuzzer's form).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/tree_builder.h"
#include "tree/recording_sink.h"

int main(int argc, char** argv) {
  std::vector<std::string> files;
  html::ParseOptions options;
  bool from_stdin = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--no-scripting") options.scripting = false;
    else if (std::string_view(argv[i]) == "--stdin") from_stdin = true;
    else files.emplace_back(argv[i]);
  }
  if (from_stdin) {
    const std::string all((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t line_end = all.find('\n', at);
      if (line_end == std::string::npos) break;
      const std::size_t length = std::stoul(all.substr(at, line_end - at));
      at = line_end + 1;
      html::testing::RecordingSink sink;
      html::parse_document(std::string_view(all).substr(at, length), sink, options);
      at += length;
      const std::string out = sink.dump();
      std::fwrite(out.data(), 1, out.size(), stdout);
      std::fputc(0, stdout);
    }
    return 0;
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
