// selector_tokens.h: the lexical layer of the selector parser.
// Character classes, CSS escapes, identifiers, the name scanner used inside a
// compound, bracketed attribute conditions and An+B patterns. Text is UTF-8 read
// by scalar values; a byte that does not start a well-formed sequence counts as
// one non-ASCII character, so no input can make a scan stop early or overrun.
// Every failure is SelectorError::Unsupported carrying the caller's quoted text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "node/ascii.h"
#include "query/selector.h"
#include "query/selector_error.h"

namespace nc::css {

using nc::is_ascii_whitespace;  // tab, line feed, form feed, carriage return, space
constexpr bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr bool is_ascii_letter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_ascii_digit(char32_t c) { return c >= '0' && c <= '9'; }
// The characters with the Unicode White_Space property.
constexpr bool is_unicode_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

struct DecodedChar {
  char32_t code_point;
  std::size_t length;  // bytes, at least 1
};
// The scalar value starting at text[pos] (pos < size); an ill-formed byte
// decodes as U+FFFD of length 1.
DecodedChar decode_utf8(std::string_view text, std::size_t pos);
void append_utf8(std::string& out, char32_t code_point);

// Unicode whitespace removed at both ends.
std::string_view trim(std::string_view text);
// A-Z lowered; every other byte unchanged.
void ascii_lowercase_in_place(std::string& text);

// Moves pos past the ASCII whitespace starting there; true when any was skipped.
bool skip_ascii_whitespace(std::string_view text, std::size_t& pos);

struct IdentifierUnit {
  char32_t character;
  bool escaped;
  // The bytes of the character as written when it is not a hex escape, so that
  // copying keeps the input's own bytes; empty for hex escapes.
  std::string_view raw;
};
// One character or escape at pos, moving pos past it; none ("end") at the end of
// the text or for a "\" that is its last character (pos then moves to the end).
std::optional<IdentifierUnit> consume_identifier_character(std::string_view text, std::size_t& pos);

std::string unescape_identifier(std::string_view text);
bool is_valid_identifier(std::string_view text);
[[nodiscard]] SelectorResult<std::string> parse_identifier(std::string_view text, std::string_view quoted);

// The name starting at `start`, up to the first "#", ".", "[" or "]": its
// unescaped text and where it ends; none when empty or not an identifier.
std::optional<std::pair<std::string, std::size_t>> read_name(std::string_view text, std::size_t start);

// The position of the "]" closing an attribute condition whose "[" lies just
// before `start`; quotes and escapes are honoured.
std::optional<std::size_t> find_attribute_selector_end(std::string_view text, std::size_t start);

std::string normalize_attribute_name(std::string_view text);
[[nodiscard]] SelectorResult<std::string> parse_attribute_value(std::string_view text, std::string_view quoted);
// `inner` is the untrimmed text between "[" and its "]".
[[nodiscard]] SelectorResult<AttributeSelector> parse_attribute_selector(std::string_view inner,
                                                                         std::string_view quoted);
[[nodiscard]] SelectorResult<NthPattern> parse_nth_child_pattern(std::string_view text, std::string_view quoted);

}  // namespace nc::css
