// bench_treebuilder: whole-document parse throughput (tokenizer + tree builder) over
// real pages, into a counting sink that builds nothing (the parser's own cost) and into
// the RecordingSink that keeps the full tree.
//
//   bench_treebuilder [--seconds S | --passes N] [--only counting|recording] file...
//
// Reads every file, one warm-up pass, then whole passes over all files until S seconds
// (default 2) per sink have passed, or N passes are done. 1 MB = 10^6 bytes of input.
// Prints one line per sink and a final line for the counting sink:
//   total: <files> files, <bytes> bytes, <passes> passes, <MB/s> MB/s
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/tree_builder.h"
#include "tree/recording_sink.h"

namespace {

// Answers every request and keeps only counts: handles are numbers, texts are summed.
class CountingSink {
 public:
  using Handle = std::uint32_t;
  std::uint64_t elements = 0, texts = 0, text_bytes = 0, other = 0;

  Handle document() { return 0; }
  Handle create_element(const html::QualifiedName&, std::span<const html::Attribute> a, html::ElementFlags) {
    ++elements;
    other += a.size();
    return next_++;
  }
  Handle create_comment(std::string_view) { return next_++; }
  void append(Handle, Handle) { ++other; }
  void append_text(Handle, std::string_view t) { ++texts, text_bytes += t.size(); }
  void insert_before(Handle, Handle) { ++other; }
  void insert_text_before(Handle, std::string_view t) { ++texts, text_bytes += t.size(); }
  void append_based_on_parent_node(Handle, Handle, Handle) { ++other; }
  void append_text_based_on_parent_node(Handle, Handle, std::string_view t) { ++texts, text_bytes += t.size(); }
  void append_doctype(std::string_view, std::string_view, std::string_view) { ++other; }
  Handle template_contents(Handle h) { return h; }
  const html::QualifiedName& element_name(Handle) { return name_; }
  bool is_mathml_annotation_xml_integration_point(Handle) { return false; }
  bool same_node(Handle a, Handle b) { return a == b; }
  void add_attrs_if_missing(Handle, std::span<const html::Attribute>) { ++other; }
  void remove_from_parent(Handle) { ++other; }
  void reparent_children(Handle, Handle) { ++other; }
  void set_quirks_mode(html::QuirksMode) {}
  void parse_error(std::string_view) { ++other; }
  bool attach_declarative_shadow_root(Handle, Handle, const html::ShadowRootRequest&) { return false; }

  [[nodiscard]] std::uint64_t checksum() const { return elements + texts + text_bytes + other; }

 private:
  Handle next_ = 1;
  html::QualifiedName name_{};
};
static_assert(html::TreeSink<CountingSink>);

std::uint64_t parse_counting(std::string_view input) {
  CountingSink sink;
  html::ParseOptions options;
  options.report_errors = false;  // as parse5.parse without onParseError
  html::parse_document(input, sink, options);
  return sink.checksum();
}

std::uint64_t parse_recording(std::string_view input) {
  html::testing::RecordingSink sink;
  html::ParseOptions options;
  options.report_errors = false;
  html::parse_document(input, sink, options);
  return sink.node_count();
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
  std::size_t passes = 0;
  double mbps = 0;
};

template <typename F>
Result measure(F parse, const std::vector<std::string>& inputs, std::size_t total_bytes, double budget,
               std::size_t fixed_passes, std::uint64_t& checksum) {
  for (const auto& input : inputs) checksum += parse(input);  // warm-up
  const auto start = std::chrono::steady_clock::now();
  Result r;
  do {
    for (const auto& input : inputs) checksum += parse(input);
    ++r.passes;
  } while (fixed_passes ? r.passes < fixed_passes : seconds_since(start) < budget);
  r.mbps = static_cast<double>(total_bytes) * static_cast<double>(r.passes) / seconds_since(start) / 1e6;
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 2.0;
  std::size_t fixed_passes = 0;
  std::vector<std::string> paths;
  std::string_view only;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--only" && i + 1 < argc) only = argv[++i];
    else if (arg == "--seconds" && i + 1 < argc) budget = std::atof(argv[++i]);
    else if (arg == "--passes" && i + 1 < argc) fixed_passes = static_cast<std::size_t>(std::atol(argv[++i]));
    else paths.emplace_back(arg);
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: bench_treebuilder [--seconds S | --passes N] file...\n");
    return 2;
  }
  std::vector<std::string> inputs;
  std::size_t total_bytes = 0;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    std::ostringstream s;
    s << in.rdbuf();
    inputs.push_back(s.str());
    total_bytes += inputs.back().size();
  }

  std::uint64_t checksum = 0;
  if (only != "counting") {
    const Result recording = measure(parse_recording, inputs, total_bytes, budget, fixed_passes, checksum);
    std::printf("recording sink: %zu passes, %.1f MB/s\n", recording.passes, recording.mbps);
    if (only == "recording") return 0;
  }
  const Result counting = measure(parse_counting, inputs, total_bytes, budget, fixed_passes, checksum);
  std::printf("counting sink: %zu passes, %.1f MB/s\n", counting.passes, counting.mbps);
  std::printf("total: %zu files, %zu bytes, %zu passes, %.1f MB/s (checksum %llu)\n", inputs.size(), total_bytes,
              counting.passes, counting.mbps, static_cast<unsigned long long>(checksum));
  return 0;
}
