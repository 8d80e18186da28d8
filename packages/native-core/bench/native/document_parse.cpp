// bench_document_parse: the store side of parsing and serialization over real pages, with
// no JavaScript in the way: parse_html_document (tree builder + HtmlSink + store + table
// repair), then serialize_node_into of each parsed document.
//
//   bench_document_parse [--seconds S] [--parse-only] file...
//   bench_document_parse --memory file...   where a parsed store's bytes go, per field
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

// Times parsing and serialization of the given pages, or accounts for the memory of the parsed
// stores. The main function reads each input into memory before any work starts, so file reading
// stays out of the figures. Timing goes through one helper that runs a whole pass repeatedly,
// while a running checksum consumes the results. The memory mode takes a separate path: it parses
// each input once, walks the slots and indexes of the stores, and exits without timing anything.
double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The budget is checked only between passes, so at least one timed pass runs even with a budget of
// zero, and a slow pass may overrun it. The rate divides by the time really elapsed: 5,000,000
// bytes passed 4 times in 2 s gives 10 MB/s.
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

// Heap bytes behind a string (none while it fits the small-string buffer).
std::size_t heap(const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; }

// Bytes by field over the given stores, in the layout the store uses today.
void print_memory(const std::vector<nc::DocumentStore>& docs) {
  // One output row; bytes is a double so that the per-node division keeps its fraction.
  struct Line {
    const char* what;
    double bytes = 0;
  };
  Line slots{"node slots (links, kind, payload)"}, elements{"element records (name, attribute span, content)"},
      names{"distinct names"}, attr_records{"attribute entries (name number, value address)"},
      attr_heap{"attribute value text"}, text_records{"character data records"}, text_heap{"character data text"},
      doctypes{"doctypes"}, indexes{"id, class and tag indexes"};
  std::size_t nodes = 0;
  for (const nc::DocumentStore& doc : docs) {
    nodes += doc.slot_count();
    slots.bytes += doc.slot_count() * sizeof(nc::NodeSlot);
    // Walks slots by index instead of following tree links. Kinds without a branch below add
    // nothing beyond their slot.
    for (std::uint32_t i = 0; i < doc.slot_count(); ++i) {
      const nc::NodeSlot& s = doc.slot(i);
      if (s.kind == nc::NodeKind::Element) {
        const nc::ElementData e = doc.element_at(i);
        elements.bytes += sizeof(nc::ElementRecord);
        attr_records.bytes += e.attributes.size() * sizeof(nc::AttributeRecord);
        for (const nc::Attribute& a : e.attributes) attr_heap.bytes += a.value.size();
      } else if (s.kind == nc::NodeKind::Text || s.kind == nc::NodeKind::Comment) {
        text_records.bytes += sizeof(nc::StringRef);
        text_heap.bytes += doc.character_data(nc::id_at(i))->size();
      } else if (s.kind == nc::NodeKind::Doctype) {
        doctypes.bytes += sizeof(nc::DoctypeData);
      }
    }
    // Each distinct name counts once per store, however many elements use it, with a flat 48 bytes
    // on top of its text.
    for (std::uint32_t n = 0; n < doc.name_count(); ++n) names.bytes += doc.name_text(n).size() + 48;
    for (const nc::LookupIndex* index : {&doc.id_index(), &doc.class_index(), &doc.tag_index()}) {
      // One pointer per bucket, then for each key a flat 32 bytes, the string object with its heap
      // part, and the list at its capacity, not its size.
      indexes.bytes += index->bucket_count() * sizeof(void*);
      for (const auto& [key, list] : *index)
        indexes.bytes +=
            32 + sizeof(std::string) + heap(key) + sizeof(nc::IndexList) + list.capacity() * sizeof(nc::NodeId);
    }
  }
  double total = 0;
  for (const Line* l :
       {&slots, &elements, &names, &attr_records, &attr_heap, &text_records, &text_heap, &doctypes, &indexes})
    total += l->bytes;
  std::printf("%zu nodes; bytes per node by field (vector slack and malloc headers not counted):\n", nodes);
  for (const Line* l :
       {&slots, &elements, &names, &attr_records, &attr_heap, &text_records, &text_heap, &doctypes, &indexes})
    std::printf("  %-50s %6.1f\n", l->what, l->bytes / static_cast<double>(nodes));
  std::printf("  %-50s %6.1f\n", "total", total / static_cast<double>(nodes));
}

int main(int argc, char** argv) {
  double budget = 2.0;
  std::vector<std::string> inputs;
  std::size_t bytes = 0;
  bool parse_only = false, by_field = false;
  // Options may stand before, between or after the files, since nothing is parsed until this loop
  // ends.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--memory") {
      by_field = true;
      continue;
    }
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
  // Checked before any timing, so --memory wins over --parse-only and --seconds.
  if (by_field) {
    std::vector<nc::DocumentStore> docs;
    for (const std::string& text : inputs) docs.push_back(*nc::parser::parse_html_document(text));
    print_memory(docs);
    return 0;
  }
  // Printing this sum keeps the results in use. It includes the warm-up and grows with the number
  // of passes, so it can differ between runs on the same input.
  std::size_t checksum = 0;
  const double parse = measure(
      [&] {
        // Each parse result is a temporary destroyed within its own iteration, so the figure
        // includes tearing the store down.
        for (const std::string& text : inputs) checksum += nc::parser::parse_html_document(text)->slot_count();
      },
      bytes, budget);
  if (parse_only) {
    std::printf("parse_html_document: %.1f MB/s (checksum %zu)\n", parse, checksum);
    return 0;
  }
  // Parsed again outside the timed code, so the second measurement covers serialization alone.
  std::vector<nc::DocumentStore> docs;
  for (const std::string& text : inputs) docs.push_back(*nc::parser::parse_html_document(text));
  // Shared by all documents and passes, so that capacity grown in the warm-up can be reused.
  std::string out;
  const double serialize = measure(
      [&] {
        for (const nc::DocumentStore& doc : docs) {
          // Without this, the size added below would include the text of earlier documents.
          out.clear();
          (void)nc::serializer::serialize_node_into(doc, doc.document(), out);
          checksum += out.size();
        }
      },
      bytes, budget);
  std::size_t slots = 0, memory = 0;
  // The comma joins both sums into the single statement the loop repeats.
  for (const nc::DocumentStore& doc : docs) slots += doc.slot_count(), memory += doc.memory_estimate();
  std::printf("parse_html_document: %.1f MB/s\nserialize_node_into: %.1f MB/s\n", parse, serialize);
  std::printf("%zu files, %zu bytes, %zu nodes, store estimate %.1f bytes/node (checksum %zu)\n", inputs.size(), bytes,
              slots, static_cast<double>(memory) / static_cast<double>(slots), checksum);
  return 0;
}
