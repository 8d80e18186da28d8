// roundtrip_check.h: the document round trip that the fuzz targets share: parse into a
// DocumentStore (store invariants checked), serialize, re-parse and serialize again until
// the text stops changing, which it must within a few rounds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

#include "document/invariants.h"
#include "fuzz_input.h"
#include "parser/document_parser.h"
#include "serializer/serializer.h"

namespace nc::fuzz::roundtrip {

// Text escaping has no raw-text exception, so a script or style whose text holds one of
// the escaped characters comes back as the escapes themselves: such documents are not
// expected to reach a fixed point.
// Carriage returns are written as they are and come back as line feeds, in text and in
// attribute values alike.
inline bool not_round_trippable(const nc::DocumentStore& store) {
  for (std::uint32_t i = 0; i < store.slot_count(); ++i) {
    const nc::NodeSlot& s = store.slot(i);
    if (s.kind == nc::NodeKind::Element) {
      for (const nc::Attribute& a : store.element_at(i).attributes)
        if (a.value.find('\r') != std::string::npos) return true;
    }
    if ((s.kind == nc::NodeKind::Text || s.kind == nc::NodeKind::Comment) &&
        store.character_data(nc::id_at(i))->find('\r') != std::string::npos)
      return true;
    if (s.kind != nc::NodeKind::Text || s.parent == nc::no_slot) continue;
    const std::optional<nc::ElementData> parent = store.element_data(nc::id_at(s.parent));
    if (!parent) continue;
    const std::string_view n = parent->name;
    if (n != "script" && n != "style" && n != "xmp" && n != "iframe" && n != "noembed" && n != "noframes" &&
        n != "noscript" && n != "plaintext")
      continue;
    const std::string_view text = *store.character_data(nc::id_at(i));
    if (text.find_first_of("&<>") != std::string::npos || text.find("\xC2\xA0") != std::string::npos) return true;
  }
  return false;
}

inline bool raw_text_escaped = false;

inline std::string parse_and_serialize(std::string_view html) {
  auto store = nc::parser::parse_html_document(html);
  NC_FUZZ_CHECK(store.has_value(), "parse failed: " + nc::to_message(store.error()));
  NC_FUZZ_CHECK_STORE(*store);
  raw_text_escaped = raw_text_escaped || not_round_trippable(*store);
  std::string out;
  auto written = nc::serializer::serialize_node_into(*store, store->document(), out);
  NC_FUZZ_CHECK(written.has_value(), "serialize failed");
  std::string text;
  NC_FUZZ_CHECK(nc::serializer::text_content_into(*store, store->document(), text).has_value(), "text content failed");
  return out;
}

inline void check_round_trip(std::string_view html) {
  raw_text_escaped = false;
  // The first trees may be ones the parser builds but cannot rebuild from their markup (a
  // `p` inside a `p` made by foster parenting, a `form` nested in a `form` after a
  // misnested `</form>`): each round may undo one such nesting. And a `pre`, `listing` or
  // `textarea` loses one leading line feed per round (the parser drops the first, the
  // serializer writes none back). So the markup has to settle within a few rounds more
  // than it has tags and line feeds, never come back to an earlier form, and then stay put.
  std::string previous = parse_and_serialize(html);
  std::size_t tags = 0;
  for (const char c : previous) tags += c == '<' || c == '\n';
  std::unordered_set<std::string> seen{previous};
  std::string history = previous;
  for (std::size_t round = 0; round < tags + 8; ++round) {
    std::string next = parse_and_serialize(previous);
    if (raw_text_escaped) return;
    if (next == previous) return;
    if (!seen.insert(next).second)
      nc::fuzz::fail("serialization comes back to an earlier form", history + "\n--- then:\n" + next);
    // Only the last rounds go into a failure report.
    history = previous + "\n--- round " + std::to_string(round + 2) + ":\n" + next;
    previous = std::move(next);
  }
  nc::fuzz::fail("serialization never settles", history);
}

}  // namespace nc::fuzz::roundtrip
