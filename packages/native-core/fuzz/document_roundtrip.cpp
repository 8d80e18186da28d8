// Fuzz target: whole-document parse into a DocumentStore (store invariants checked), then
// serialize, re-parse and serialize again until the text stops changing, which it must
// within a few rounds (roundtrip_check.h).
#include <cstdint>
#include <string_view>

#include "roundtrip_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nc::fuzz::roundtrip::check_round_trip(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
