// token.h: what the tokenizer hands the tree builder. Every view points into the input
// or into one of the tokenizer's reusable buffers and stays valid until the next call
// to Tokenizer::next(); no token owns memory of its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "html/atoms.h"

namespace html {

enum class TokenKind : std::uint8_t { Doctype, StartTag, EndTag, Comment, Character, EndOfFile };

struct TokenAttribute {
  std::string_view name;  // ASCII-lowercased
  Atom atom = Atom::Unknown;
  std::string_view value;
};

struct Token {
  TokenKind kind = TokenKind::EndOfFile;
  std::string_view name;                       // StartTag/EndTag: lowercased tag name; Doctype: name
  Atom atom = Atom::Unknown;                   // StartTag/EndTag
  bool self_closing = false;                   // StartTag/EndTag
  std::span<const TokenAttribute> attributes;  // StartTag (duplicates already dropped)
  // Character: a run of characters (may mix whitespace and other characters, may hold
  // U+0000 as a 0 byte); Comment: its text.
  std::string_view data;
  bool has_name = false, has_public_id = false, has_system_id = false, force_quirks = false;  // Doctype
  std::string_view public_id, system_id;                                                      // Doctype
};

}  // namespace html
