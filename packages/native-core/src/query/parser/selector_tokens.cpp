/*
 * Turns raw selector text into checked pieces: decoded characters, unescaped names, attribute
 * conditions and An+B patterns. The UTF-8 decoder is the base: trimming and the character reader
 * step by the lengths it reports. Identifier checking and unescaping both go through that same
 * reader, so they agree on where an escape ends. The attribute and An+B parsers cut their input
 * first and pass the parts down, along with the text to quote if one fails. Nothing is kept
 * between calls; positions travel as arguments or results.
 */
#include "query/parser/selector_tokens.h"

#include "node/result.h"

#include <cstdint>

namespace nc::css {

namespace {

// UTF-8 continuation bytes have 10 as their top two bits.
constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

std::unexpected<SelectorError> fail(std::string_view quoted) {
  return std::unexpected(SelectorError::unsupported(quoted));
}

// The caller must have checked is_hex_digit: anything that is not a digit or a-f is computed as if
// it were A-F.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// Length in bytes of the escape whose "\" is at text[pos], pos + 1 < size.
std::size_t escape_length(std::string_view text, std::size_t pos) {
  std::size_t p = pos + 1;
  // A non-hex escape covers the backslash and one whole character, so a backslash before a
  // two-byte character gives 3.
  if (!is_hex_digit(text[p])) return 1 + decode_utf8(text, p).length;
  // At most six hex digits belong to an escape, and one whitespace after them is part of it: "\41
  // b" gives 4, ending just before the b. consume_identifier_character must apply the same limits,
  // or read_name would cut names in the wrong place.
  const std::size_t digits_end = p + 6 < text.size() ? p + 6 : text.size();
  while (p < digits_end && is_hex_digit(text[p])) ++p;
  if (p < text.size() && is_ascii_whitespace(text[p])) ++p;
  return p - pos;
}

// Signed decimal in the 32-bit range: optional sign, one or more digits.
std::optional<std::int32_t> parse_signed_decimal(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Empty text and a lone sign both stop here.
  if (i == s.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < s.size(); ++i) {
    if (!is_ascii_digit(static_cast<unsigned char>(s[i]))) return std::nullopt;
    value = value * 10 + (s[i] - '0');
    // The bound is one above INT32_MAX because the sign is applied later: "-2147483648" must get
    // through, while "2147483648" is turned down by the range check below.
    if (value > 2147483648LL) return std::nullopt;  // stays small; no overflow on long digit runs
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Each branch checks how many bytes are left before reading them. For example, E2 82 AC gives
// 0x2000 | 0x80 | 0x2C = U+20AC.
DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  const auto b0 = static_cast<unsigned char>(text[pos]);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t left = text.size() - pos;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[pos + k]); };
  // Lead bytes C0 and C1 are left out because they could only encode ASCII in an overlong form.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (left >= 2 && is_continuation(at(1))) return {char32_t((b0 & 0x1F) << 6 | (at(1) & 0x3F)), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (left >= 3) {
      const unsigned char b1 = at(1);
      // After E0 a second byte below A0 would be overlong; after ED one above 9F would give a
      // surrogate (U+D800 to U+DFFF).
      const bool ok1 = b0 == 0xE0   ? (b1 >= 0xA0 && b1 <= 0xBF)
                       : b0 == 0xED ? (b1 >= 0x80 && b1 <= 0x9F)
                                    : is_continuation(b1);
      if (ok1 && is_continuation(at(2))) return {char32_t((b0 & 0x0F) << 12 | (b1 & 0x3F) << 6 | (at(2) & 0x3F)), 3};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (left >= 4) {
      const unsigned char b1 = at(1);
      // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
      // U+10FFFF.
      const bool ok1 = b0 == 0xF0   ? (b1 >= 0x90 && b1 <= 0xBF)
                       : b0 == 0xF4 ? (b1 >= 0x80 && b1 <= 0x8F)
                                    : is_continuation(b1);
      if (ok1 && is_continuation(at(2)) && is_continuation(at(3)))
        return {char32_t((b0 & 0x07) << 18 | (b1 & 0x3F) << 12 | (at(2) & 0x3F) << 6 | (at(3) & 0x3F)), 4};
    }
  }
  // Stray continuation bytes, impossible lead bytes and cut-off sequences end here. Length 1 keeps
  // callers moving and lets the next byte be decoded afresh.
  return {0xFFFD, 1};
}

// Writes the shortest form: U+00E9 becomes C3 A9. Surrogates and values above U+10FFFF are not
// checked for here; consume_identifier_character replaces them beforehand.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The result is a view into the argument's own bytes, so it lives only as long as they do. Text
// that is all whitespace gives an empty view.
std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const DecodedChar d = decode_utf8(text, begin);
    if (!is_unicode_whitespace(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // The last character starts at the last non-continuation byte among the
    // final four (a lead byte is never swallowed by an earlier sequence); if the
    // sequence from there does not reach the end, the last byte stands alone.
    std::size_t lead = end - 1;
    while (lead > begin && lead + 4 > end && is_continuation(static_cast<unsigned char>(text[lead]))) --lead;
    // The text is cut at end so that the decoder cannot read into bytes already trimmed off.
    const DecodedChar d = decode_utf8(text.substr(0, end), lead);
    if (lead + d.length != end || !is_unicode_whitespace(d.code_point)) break;
    end = lead;
  }
  return text.substr(begin, end - begin);
}

void ascii_lowercase_in_place(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

bool skip_ascii_whitespace(std::string_view text, std::size_t& pos) {
  const std::size_t start = pos;
  while (pos < text.size() && is_ascii_whitespace(text[pos])) ++pos;
  return pos != start;
}

std::optional<IdentifierUnit> consume_identifier_character(std::string_view text, std::size_t& pos) {
  if (pos >= text.size()) return std::nullopt;
  if (text[pos] != '\\') {
    const DecodedChar d = decode_utf8(text, pos);
    IdentifierUnit unit{d.code_point, false, text.substr(pos, d.length)};
    pos += d.length;
    return unit;
  }
  if (pos + 1 >= text.size()) {  // a lone "\" at the end
    pos = text.size();
    return std::nullopt;
  }
  std::size_t p = pos + 1;
  if (is_hex_digit(text[p])) {
    std::uint32_t value = 0;
    // Six hex digits reach at most 0xFFFFFF, so value cannot overflow its 32 bits.
    const std::size_t digits_end = p + 6 < text.size() ? p + 6 : text.size();
    while (p < digits_end && is_hex_digit(text[p])) value = value * 16 + hex_value(text[p++]);
    if (p < text.size() && is_ascii_whitespace(text[p])) ++p;
    // Surrogates and values beyond Unicode become U+FFFD, which append_utf8 can encode.
    if ((value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    pos = p;
    return IdentifierUnit{value, true, {}};
  }
  const DecodedChar d = decode_utf8(text, p);
  // raw starts after the backslash, so copying it drops the escape and keeps the character.
  IdentifierUnit unit{d.code_point, true, text.substr(p, d.length)};
  pos = p + d.length;
  return unit;
}

std::string unescape_identifier(std::string_view text) {
  // Without a backslash there is nothing to decode, and the bytes are copied as they are.
  if (text.find('\\') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto unit = consume_identifier_character(text, pos);
    if (!unit) break;  // a trailing lone "\" is dropped
    // Copying raw keeps even ill-formed bytes unchanged, where encoding the decoded character
    // would write U+FFFD instead. Hex escapes have no raw bytes and are encoded: "\31 a" becomes
    // "1a".
    if (!unit->raw.empty()) out += unit->raw;
    else append_utf8(out, unit->character);
  }
  return out;
}

// Empty text passes, so parse_identifier and read_name test for it themselves.
bool is_valid_identifier(std::string_view text) {
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    const auto unit = consume_identifier_character(text, pos);
    if (!unit) return false;
    const char32_t c = unit->character;
    // An escaped character is accepted whatever it is, even a digit in first place: "1a" fails but
    // "\31 a" passes. Ill-formed bytes decode to U+FFFD and so count as non-ASCII.
    const bool ok =
        unit->escaped || c == '-' || c == '_' || is_ascii_letter(c) || c >= 0x80 || (!first && is_ascii_digit(c));
    if (!ok) return false;
    first = false;
  }
  return true;
}

SelectorResult<std::string> parse_identifier(std::string_view text, std::string_view quoted) {
  // Validity is judged on the escaped text; once unescaped, a legal "\." would look like a plain
  // dot.
  if (text.empty() || !is_valid_identifier(text)) return fail(quoted);
  return unescape_identifier(text);
}

// The returned position refers to text, not to the name, so the caller can go on from there. For
// "a\.b.c" from 0 the result is "a.b" and 4, the unescaped dot.
std::optional<std::pair<std::string, std::size_t>> read_name(std::string_view text, std::size_t start) {
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '#' || c == '.' || c == '[' || c == ']') break;
    if (c == '\\') {
      // escape_length reads the byte after the backslash, so a final backslash must be caught
      // first.
      if (i + 1 >= text.size()) return std::nullopt;
      i += escape_length(text, i);
      continue;
    }
    ++i;  // bytes of a multi-byte character are never ASCII, so stepping bytewise is exact
  }
  const std::string_view name = text.substr(start, i - start);
  // Characters such as ":" or ">" do not end the scan; they make the whole name invalid here.
  if (name.empty() || !is_valid_identifier(name)) return std::nullopt;
  return std::pair{unescape_identifier(name), i};
}

std::optional<std::size_t> find_attribute_selector_end(std::string_view text, std::size_t start) {
  // Zero means outside quotes; otherwise this holds the quote character that will close the
  // string.
  char quote = 0;
  std::size_t i = start;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\\') {
      // Two bytes are enough even for longer escapes: the remaining hex digits, whitespace or
      // continuation bytes can be neither a quote nor a bracket.
      i += 2;
      if (i >= text.size()) return std::nullopt;
      continue;
    }
    if (quote == 0) {
      if (c == '"' || c == '\'') quote = c;
      else if (c == ']') return i;
    } else if (c == quote) {
      quote = 0;
    }
    ++i;
  }
  return std::nullopt;
}

std::string normalize_attribute_name(std::string_view text) {
  // Unescaping comes first so that letters written as escapes are lowered too: "\44 ATA" becomes
  // "data".
  std::string name = unescape_identifier(text);
  ascii_lowercase_in_place(name);
  return name;
}

SelectorResult<std::string> parse_attribute_value(std::string_view text, std::string_view quoted) {
  const std::string_view value = trim(text);
  if (value.empty()) return fail(quoted);
  const char q = value.front();
  // Unquoted values are not held to the identifier rules, so "1" is accepted as it stands.
  if (q != '"' && q != '\'') return unescape_identifier(value);
  const std::size_t close = value.rfind(q);
  // The last matching quote is the opening one itself, so the string was never closed.
  if (close == 0) return fail(quoted);
  const std::string_view flag = trim(value.substr(close + 1));
  if (!flag.empty()) {
    // Accepted and then ignored: matching is always case-sensitive.
    if (flag.size() != 1 || (flag[0] != 'i' && flag[0] != 'I' && flag[0] != 's' && flag[0] != 'S')) return fail(quoted);
  }
  return unescape_identifier(value.substr(1, close - 1));
}

SelectorResult<AttributeSelector> parse_attribute_selector(std::string_view inner, std::string_view quoted) {
  using Kind = AttributeSelector::Kind;
  if (inner.empty()) return fail(quoted);
  struct Operator {
    std::string_view text;
    Kind kind;
  };
  // The first operator of this list that occurs wins, wherever it stands.
  static constexpr Operator operators[] = {
      {"^=", Kind::Prefix},   {"$=", Kind::Suffix},    {"*=", Kind::Substring},
      {"~=", Kind::Includes}, {"|=", Kind::DashMatch},
  };
  std::size_t op_pos = std::string_view::npos;
  std::size_t op_len = 0;
  Kind kind = Kind::Exists;
  for (const Operator& op : operators) {
    const std::size_t p = inner.find(op.text);
    if (p != std::string_view::npos) {
      op_pos = p;
      op_len = 2;
      kind = op.kind;
      break;
    }
  }
  if (op_pos == std::string_view::npos) {
    // A bare "=" is tried only after the two-character operators, since each of those contains
    // one.
    const std::size_t p = inner.find('=');
    if (p != std::string_view::npos) {
      op_pos = p;
      op_len = 1;
      kind = Kind::Equals;
    }
  }
  if (op_pos == std::string_view::npos) {
    const std::string_view name = trim(inner);
    if (name.empty()) return fail(quoted);
    return AttributeSelector{Kind::Exists, normalize_attribute_name(name), {}};
  }
  // With data-x ^= "ab" i the operator is at 7, the name trims to data-x, and the value part
  // yields ab once the flag is split off.
  const std::string_view name = trim(inner.substr(0, op_pos));
  if (name.empty()) return fail(quoted);
  AttributeSelector selector{kind, normalize_attribute_name(name), {}};
  selector.value = NC_TRY(parse_attribute_value(inner.substr(op_pos + op_len), quoted));
  return selector;
}

SelectorResult<NthPattern> parse_nth_child_pattern(std::string_view text, std::string_view quoted) {
  std::string s;
  s.reserve(text.size());
  // Whitespace is dropped throughout before matching, so "2n + 1" is read as "2n+1" and gives a =
  // 2, b = 1.
  for (char c : text)
    if (!is_ascii_whitespace(c)) s += c;
  ascii_lowercase_in_place(s);
  if (s == "odd") return NthPattern{2, 1};
  if (s == "even") return NthPattern{2, 0};
  const std::size_t n = s.find('n');
  if (n == std::string::npos) {
    const auto k = parse_signed_decimal(s);
    if (!k) return fail(quoted);
    // A plain integer has no step: "3" gives a = 0, b = 3.
    return NthPattern{0, *k};
  }
  if (s.find('n', n + 1) != std::string::npos) return fail(quoted);
  // Both views point into s, which must not change from here on.
  const std::string_view before = std::string_view(s).substr(0, n);
  const std::string_view after = std::string_view(s).substr(n + 1);
  NthPattern pattern;
  // A missing number before the n stands for 1, with its sign kept: "-n+3" gives a = -1, b = 3.
  if (before.empty() || before == "+") {
    pattern.a = 1;
  } else if (before == "-") {
    pattern.a = -1;
  } else {
    const auto a = parse_signed_decimal(before);
    if (!a) return fail(quoted);
    pattern.a = *a;
  }
  // With nothing after the n, b keeps the value NthPattern starts with.
  if (!after.empty()) {
    const auto b = parse_signed_decimal(after);
    if (!b) return fail(quoted);
    pattern.b = *b;
  }
  return pattern;
}

}  // namespace nc::css
