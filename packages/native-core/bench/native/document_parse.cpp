// bench_document_parse: the store side of parsing and serialization over real pages, with
// no JavaScript in the way: parse_html_document (tree builder + HtmlSink + store + table
// repair), then serialize_node_into of each parsed document.
//
//   bench_document_parse [--seconds S] [--parse-only] file...
//
// One warm-up pass, then whole passes until S seconds (default 2). 1 MB = 10^6 bytes of
// page input (for serialization too, so both figures share one unit).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/document_parser.h"
#include "serializer/serializer.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename F>
double measure(F run, std::size_t bytes, double budget) {
  run();  // warm-up
  const auto start = std::chrono::steady_clock::now();
  std::size_t passes = 0;
  do {
    run();
    ++passes;
  } while (seconds_since(start) < budget);
  return static_cast<double>(bytes) * static_cast<double>(passes) / seconds_since(start) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 2.0;
  std::vector<std::string> inputs;
  std::size_t bytes = 0;
  bool parse_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--parse-only") {
      parse_only = true;
      continue;
    }
    if (arg == "--seconds" && i + 1 < argc) {
      budget = std::atof(argv[++i]);
      continue;
    }
    std::ifstream in(arg, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    inputs.push_back(ss.str());
    bytes += inputs.back().size();
  }
  if (inputs.empty()) {
    std::fprintf(stderr, "usage: bench_document_parse [--seconds S] file...\n");
    return 2;
  }
  std::size_t checksum = 0;
  const double parse = measure(
      [&] {
        for (const std::string& text : inputs) checksum += nc::parser::parse_html_document(text)->slot_count();
      },
      bytes, budget);
  if (parse_only) {
    std::printf("parse_html_document: %.1f MB/s (checksum %zu)\n", parse, checksum);
    return 0;
  }
  std::vector<nc::DocumentStore> docs;
  for (const std::string& text : inputs) docs.push_back(*nc::parser::parse_html_document(text));
  std::string out;
  const double serialize = measure(
      [&] {
        for (const nc::DocumentStore& doc : docs) {
          out.clear();
          (void)nc::serializer::serialize_node_into(doc, doc.document(), out);
          checksum += out.size();
        }
      },
      bytes, budget);
  std::size_t slots = 0, memory = 0;
  for (const nc::DocumentStore& doc : docs) slots += doc.slot_count(), memory += doc.memory_estimate();
  std::printf("parse_html_document: %.1f MB/s\nserialize_node_into: %.1f MB/s\n", parse, serialize);
  std::printf("%zu files, %zu bytes, %zu nodes, store estimate %.1f bytes/node (checksum %zu)\n", inputs.size(), bytes,
              slots, static_cast<double>(memory) / static_cast<double>(slots), checksum);
  return 0;
}
