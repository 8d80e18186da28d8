// Fuzz target: a document parsed in pieces (StreamParser) against the one-shot parse
// of the whole text. The first byte picks the largest piece (1 to 256 bytes) and seeds
// the piece sizes; the rest is the HTML. Both must give the same serialization, and the
// streamed store must hold its invariants.
#include <cstdint>
#include <string>

#include "document/invariants.h"
#include "fuzz_input.h"
#include "parser/document_parser.h"
#include "parser/stream_parser.h"
#include "serializer/serializer.h"

namespace {

std::string serialized(const nc::DocumentStore& store) {
  std::string out;
  NC_FUZZ_CHECK(nc::serializer::serialize_node_into(store, store.document(), out).has_value(), "serialize failed");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t largest = 1 + data[0];
  std::uint32_t seed = 0x9E3779B9u ^ data[0];
  const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);

  auto whole = nc::parser::parse_html_document(html);
  NC_FUZZ_CHECK(whole.has_value(), "one-shot parse failed");

  nc::parser::StreamParser stream;
  for (std::size_t at = 0; at < html.size();) {
    seed = seed * 1664525u + 1013904223u;  // a linear congruential step is enough here
    const std::size_t n = 1 + (seed >> 8) % largest;
    stream.write(html.substr(at, n));
    at += n;
  }
  auto streamed = stream.finish();
  NC_FUZZ_CHECK(streamed.has_value(), "streamed parse failed");
  NC_FUZZ_CHECK_STORE(*streamed);
  const std::string a = serialized(*whole), b = serialized(*streamed);
  NC_FUZZ_CHECK(a == b, "streamed tree differs\none-shot: " + a + "\nstreamed: " + b);
  return 0;
}
