// tokenizer_states.cpp: the tokenizer's state machine, one case per state of the
// standard's tokenization chapter, in its order.
//
// The standard consumes one character per step. Where a state would loop on itself over
// ordinary characters (text, names, attribute values, comments), we jump straight to the
// next byte that matters and take the run as one slice. Same tokens, far fewer steps.
#include <cstring>

#include "html/char_scan.h"
#include "html/named_references.h"
#include "html/tokenizer.h"

namespace html {
namespace {

constexpr std::string_view replacement_character = "\xEF\xBF\xBD";  // U+FFFD

constexpr ByteClass make_class(std::string_view stops, bool upper_stops) {
  ByteClass cls;
  for (char c : stops) cls.stop[static_cast<unsigned char>(c)] = true;
  if (upper_stops) {
    for (int c = 'A'; c <= 'Z'; ++c) cls.stop[c] = true;
  }
  return cls;
}

using namespace std::string_view_literals;
// Bytes that end a plain run of a tag name, an attribute name, an unquoted value, a DOCTYPE name.
constexpr ByteClass tag_name_stops = make_class("\t\n\f />\0"sv, true);
constexpr ByteClass attribute_name_stops = make_class("\t\n\f />=\0\"'<"sv, true);
constexpr ByteClass unquoted_value_stops = make_class("\t\n\f &>\0\"'<=`"sv, false);
constexpr ByteClass doctype_name_stops = make_class("\t\n\f >\0"sv, true);

bool ascii_case_insensitive_starts_with(const char* p, const char* end, std::string_view lower) {
  if (static_cast<std::size_t>(end - p) < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (to_ascii_lower(p[i]) != lower[i]) return false;
  }
  return true;
}

// The "numeric character reference end" state's replacements for 0x80-0x9F.
constexpr char32_t c1_replacements[32] = {
    0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D, 0x017D, 0x8F, 0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178,
};

constexpr bool is_noncharacter(char32_t c) {
  return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE;
}

}  // namespace

// Shared by the RCDATA, RAWTEXT, script data and script data escaped "end tag name"
// states: the name so far is the ASCII letters after "</", lowercased into the tag.
// Returns true when it emitted the end tag.
bool Tokenizer::end_tag_name_state(State fallback) {
  const char* stop = pos_;
  while (stop != end_ && is_ascii_alpha(static_cast<unsigned char>(*stop))) ++stop;
  append_lowercased(tag_name_, pos_, stop);
  pos_ = stop;
  if (pos_ != end_ && is_appropriate_end_tag()) {
    const auto c = static_cast<unsigned char>(*pos_);
    if (is_tokenizer_whitespace(c)) {
      ++pos_;
      state_ = State::BeforeAttributeName;
      return false;
    }
    if (c == '/') {
      ++pos_;
      state_ = State::SelfClosingStartTag;
      return false;
    }
    if (c == '>') {
      ++pos_;
      state_ = State::Data;
      emit_current_tag();
      return true;
    }
  }
  // Anything else: "</" and the temporary buffer go out as text, exactly as they stand
  // in the input.
  emit_text(temp_begin_, pos_);
  state_ = fallback;
  return false;
}

void Tokenizer::run() {
  for (;;) {
    switch (state_) {
      case State::Data: {  // tokenizer: "data" state
        const char* stop = scan_to<'<', '&', 0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) return emit_eof();
        const char c = *pos_++;
        if (c == '<') {
          state_ = State::TagOpen;
          goto l_tag_open;
        } else if (c == '&') {
          return_state_ = State::Data;
          temp_begin_ = pos_ - 1;
          state_ = State::CharacterReference;
          goto l_character_reference;
        } else {  // U+0000 goes to the tree builder as it is
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_text(pos_ - 1, pos_);
        }
        break;
      }

      case State::Rcdata: {  // tokenizer: "RCDATA" state
        const char* stop = scan_to<'<', '&', 0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) return emit_eof();
        const char c = *pos_++;
        if (c == '<') {
          state_ = State::RcdataLessThanSign;
        } else if (c == '&') {
          return_state_ = State::Rcdata;
          temp_begin_ = pos_ - 1;
          state_ = State::CharacterReference;
        } else {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::Rawtext:      // tokenizer: "RAWTEXT" state
      case State::ScriptData: {  // tokenizer: "script data" state
        const char* stop = scan_to<'<', 0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) return emit_eof();
        if (*pos_++ == '<') {
          state_ = state_ == State::Rawtext ? State::RawtextLessThanSign : State::ScriptDataLessThanSign;
        } else {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::Plaintext: {  // tokenizer: "PLAINTEXT" state
        const char* stop = scan_to<0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) return emit_eof();
        ++pos_;
        parse_error(ParseError::UnexpectedNullCharacter);
        emit_replacement_character();
        break;
      }

      case State::TagOpen: {  // tokenizer: "tag open" state
      l_tag_open:
        if (pos_ == end_) {
          parse_error(ParseError::EofBeforeTagName);
          emit_text(pos_ - 1, pos_);
          return emit_eof();
        }
        const auto c = static_cast<unsigned char>(*pos_);
        if (is_ascii_alpha(c)) {
          start_tag(false);
          state_ = State::TagName;
          goto l_tag_name;
        } else if (c == '!') {
          ++pos_;
          state_ = State::MarkupDeclarationOpen;
          goto l_markup_declaration_open;
        } else if (c == '/') {
          ++pos_;
          state_ = State::EndTagOpen;
          goto l_end_tag_open;
        } else if (c == '?') {
          parse_error(ParseError::UnexpectedQuestionMarkInsteadOfTagName);
          start_comment();
          state_ = State::BogusComment;
        } else {
          parse_error(ParseError::InvalidFirstCharacterOfTagName);
          emit_text(pos_ - 1, pos_);
          state_ = State::Data;
        }
        break;
      }

      case State::EndTagOpen: {  // tokenizer: "end tag open" state
      l_end_tag_open:
        if (pos_ == end_) {
          parse_error(ParseError::EofBeforeTagName);
          emit_text(pos_ - 2, pos_);
          return emit_eof();
        }
        const auto c = static_cast<unsigned char>(*pos_);
        if (is_ascii_alpha(c)) {
          start_tag(true);
          state_ = State::TagName;
          goto l_tag_name;
        } else if (c == '>') {
          ++pos_;
          parse_error(ParseError::MissingEndTagName);
          state_ = State::Data;
        } else {
          parse_error(ParseError::InvalidFirstCharacterOfTagName);
          start_comment();
          state_ = State::BogusComment;
        }
        break;
      }

      case State::TagName: {  // tokenizer: "tag name" state
      l_tag_name:
        for (;;) {
          const char* stop = scan_name<'/', '>'>(pos_, end_, tag_name_stops);
          append_input(tag_name_, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *pos_++;
          if (c == '>') {
            state_ = State::Data;
            return emit_current_tag();
          }
          if (c == '/') {
            state_ = State::SelfClosingStartTag;
            goto l_self_closing_start_tag;
          }
          if (c == '\0') {
            parse_error(ParseError::UnexpectedNullCharacter);
            append_bytes(tag_name_, replacement_character);
            continue;
          }
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::BeforeAttributeName;
            goto l_before_attribute_name;
          }
          append_lowercased(tag_name_, pos_ - 1, pos_);  // an upper-case letter
        }
        break;
      }

      case State::RcdataLessThanSign:  // tokenizer: "RCDATA less-than sign" state
        if (pos_ != end_ && *pos_ == '/') {
          ++pos_;
          temp_begin_ = pos_ - 2;
          state_ = State::RcdataEndTagOpen;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::Rcdata;
        }
        break;

      case State::RcdataEndTagOpen:  // tokenizer: "RCDATA end tag open" state
        if (pos_ != end_ && is_ascii_alpha(static_cast<unsigned char>(*pos_))) {
          start_tag(true);
          state_ = State::RcdataEndTagName;
        } else {
          emit_text(pos_ - 2, pos_);
          state_ = State::Rcdata;
        }
        break;

      case State::RcdataEndTagName:  // tokenizer: "RCDATA end tag name" state
        if (end_tag_name_state(State::Rcdata)) return;
        break;

      case State::RawtextLessThanSign:  // tokenizer: "RAWTEXT less-than sign" state
        if (pos_ != end_ && *pos_ == '/') {
          ++pos_;
          temp_begin_ = pos_ - 2;
          state_ = State::RawtextEndTagOpen;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::Rawtext;
        }
        break;

      case State::RawtextEndTagOpen:  // tokenizer: "RAWTEXT end tag open" state
        if (pos_ != end_ && is_ascii_alpha(static_cast<unsigned char>(*pos_))) {
          start_tag(true);
          state_ = State::RawtextEndTagName;
        } else {
          emit_text(pos_ - 2, pos_);
          state_ = State::Rawtext;
        }
        break;

      case State::RawtextEndTagName:  // tokenizer: "RAWTEXT end tag name" state
        if (end_tag_name_state(State::Rawtext)) return;
        break;

      case State::ScriptDataLessThanSign:  // tokenizer: "script data less-than sign" state
        if (pos_ != end_ && *pos_ == '/') {
          ++pos_;
          temp_begin_ = pos_ - 2;
          state_ = State::ScriptDataEndTagOpen;
        } else if (pos_ != end_ && *pos_ == '!') {
          ++pos_;
          emit_text(pos_ - 2, pos_);
          state_ = State::ScriptDataEscapeStart;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEndTagOpen:  // tokenizer: "script data end tag open" state
        if (pos_ != end_ && is_ascii_alpha(static_cast<unsigned char>(*pos_))) {
          start_tag(true);
          state_ = State::ScriptDataEndTagName;
        } else {
          emit_text(pos_ - 2, pos_);
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEndTagName:  // tokenizer: "script data end tag name" state
        if (end_tag_name_state(State::ScriptData)) return;
        break;

      case State::ScriptDataEscapeStart:  // tokenizer: "script data escape start" state
        if (pos_ != end_ && *pos_ == '-') {
          ++pos_;
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscapeStartDash;
        } else {
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEscapeStartDash:  // tokenizer: "script data escape start dash" state
        if (pos_ != end_ && *pos_ == '-') {
          ++pos_;
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscapedDashDash;
        } else {
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEscaped: {  // tokenizer: "script data escaped" state
        const char* stop = scan_to<'-', '<', 0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) {
          parse_error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *pos_++;
        if (c == '-') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscapedDash;
        } else if (c == '<') {
          state_ = State::ScriptDataEscapedLessThanSign;
        } else {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::ScriptDataEscapedDash:       // tokenizer: "script data escaped dash" state
      case State::ScriptDataEscapedDashDash: {  // tokenizer: "script data escaped dash dash" state
        if (pos_ == end_) {
          parse_error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *pos_++;
        if (c == '-') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscapedDashDash;
        } else if (c == '<') {
          state_ = State::ScriptDataEscapedLessThanSign;
        } else if (c == '>' && state_ == State::ScriptDataEscapedDashDash) {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptData;
        } else if (c == '\0') {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
          state_ = State::ScriptDataEscaped;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscaped;
        }
        break;
      }

      case State::ScriptDataEscapedLessThanSign:  // tokenizer: "script data escaped less-than sign" state
        if (pos_ != end_ && *pos_ == '/') {
          ++pos_;
          temp_begin_ = pos_ - 2;
          state_ = State::ScriptDataEscapedEndTagOpen;
        } else if (pos_ != end_ && is_ascii_alpha(static_cast<unsigned char>(*pos_))) {
          script_len_ = 0;
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapeStart;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataEscaped;
        }
        break;

      case State::ScriptDataEscapedEndTagOpen:  // tokenizer: "script data escaped end tag open" state
        if (pos_ != end_ && is_ascii_alpha(static_cast<unsigned char>(*pos_))) {
          start_tag(true);
          state_ = State::ScriptDataEscapedEndTagName;
        } else {
          emit_text(pos_ - 2, pos_);
          state_ = State::ScriptDataEscaped;
        }
        break;

      case State::ScriptDataEscapedEndTagName:  // tokenizer: "script data escaped end tag name" state
        if (end_tag_name_state(State::ScriptDataEscaped)) return;
        break;

      case State::ScriptDataDoubleEscapeStart:  // tokenizer: "script data double escape start" state
      case State::ScriptDataDoubleEscapeEnd: {  // tokenizer: "script data double escape end" state
        const bool starting = state_ == State::ScriptDataDoubleEscapeStart;
        const State inside = starting ? State::ScriptDataEscaped : State::ScriptDataDoubleEscaped;
        const State outside = starting ? State::ScriptDataDoubleEscaped : State::ScriptDataEscaped;
        // The temporary buffer only matters as "is it `script`": keep up to 7 letters.
        const char* stop = pos_;
        while (stop != end_ && is_ascii_alpha(static_cast<unsigned char>(*stop))) {
          if (script_len_ < sizeof script_buf_) script_buf_[script_len_++] = to_ascii_lower(*stop);
          ++stop;
        }
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ != end_) {
          const auto c = static_cast<unsigned char>(*pos_);
          if (is_tokenizer_whitespace(c) || c == '/' || c == '>') {
            ++pos_;
            emit_text(pos_ - 1, pos_);
            const bool is_script = script_len_ == 6 && std::memcmp(script_buf_, "script", 6) == 0;
            state_ = is_script ? outside : inside;
            break;
          }
        }
        state_ = inside;
        break;
      }

      case State::ScriptDataDoubleEscaped: {  // tokenizer: "script data double escaped" state
        const char* stop = scan_to<'-', '<', 0>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) {
          parse_error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *pos_++;
        if (c == '-') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapedDash;
        } else if (c == '<') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapedLessThanSign;
        } else {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::ScriptDataDoubleEscapedDash:       // tokenizer: "script data double escaped dash" state
      case State::ScriptDataDoubleEscapedDashDash: {  // tokenizer: "script data double escaped dash dash" state
        if (pos_ == end_) {
          parse_error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *pos_++;
        if (c == '-') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapedDashDash;
        } else if (c == '<') {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapedLessThanSign;
        } else if (c == '>' && state_ == State::ScriptDataDoubleEscapedDashDash) {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptData;
        } else if (c == '\0') {
          parse_error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
          state_ = State::ScriptDataDoubleEscaped;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscaped;
        }
        break;
      }

      case State::ScriptDataDoubleEscapedLessThanSign:  // tokenizer: "script data double escaped less-than sign" state
        if (pos_ != end_ && *pos_ == '/') {
          ++pos_;
          script_len_ = 0;
          emit_text(pos_ - 1, pos_);
          state_ = State::ScriptDataDoubleEscapeEnd;
        } else {
          state_ = State::ScriptDataDoubleEscaped;
        }
        break;

      case State::BeforeAttributeName: {  // tokenizer: "before attribute name" state
      l_before_attribute_name:
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        if (pos_ == end_ || *pos_ == '/' || *pos_ == '>') {
          state_ = State::AfterAttributeName;
          goto l_after_attribute_name;
        }
        start_attribute();
        if (*pos_ == '=') {
          parse_error(ParseError::UnexpectedEqualsSignBeforeAttributeName);
          append_input(current_attribute().name, pos_, pos_ + 1);
          ++pos_;
        }
        state_ = State::AttributeName;
        goto l_attribute_name;
      }

      case State::AttributeName: {  // tokenizer: "attribute name" state
      l_attribute_name:
        Piece& name = current_attribute().name;
        for (;;) {
          const char* stop = scan_name<'/', '>', '=', '"', '\'', '<'>(pos_, end_, attribute_name_stops);
          append_input(name, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            finish_attribute_name();
            state_ = State::AfterAttributeName;
            goto l_after_attribute_name;
          }
          const char c = *pos_;
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c)) || c == '/' || c == '>') {
            finish_attribute_name();
            state_ = State::AfterAttributeName;
            goto l_after_attribute_name;
          }
          ++pos_;
          if (c == '=') {
            finish_attribute_name();
            state_ = State::BeforeAttributeValue;
            goto l_before_attribute_value;
          }
          if (c == '\0') {
            parse_error(ParseError::UnexpectedNullCharacter);
            append_bytes(name, replacement_character);
          } else if (c == '"' || c == '\'' || c == '<') {
            parse_error(ParseError::UnexpectedCharacterInAttributeName);
            append_input(name, pos_ - 1, pos_);
          } else {
            append_lowercased(name, pos_ - 1, pos_);
          }
        }
        break;
      }

      case State::AfterAttributeName: {  // tokenizer: "after attribute name" state
      l_after_attribute_name:
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        if (pos_ == end_) {
          parse_error(ParseError::EofInTag);
          return emit_eof();
        }
        const char c = *pos_;
        if (c == '/') {
          ++pos_;
          state_ = State::SelfClosingStartTag;
          goto l_self_closing_start_tag;
        } else if (c == '=') {
          ++pos_;
          state_ = State::BeforeAttributeValue;
          goto l_before_attribute_value;
        } else if (c == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_tag();
        } else {
          start_attribute();
          state_ = State::AttributeName;
          goto l_attribute_name;
        }
        break;
      }

      case State::BeforeAttributeValue: {  // tokenizer: "before attribute value" state
      l_before_attribute_value:
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        const char c = pos_ == end_ ? 0 : *pos_;
        if (pos_ != end_ && c == '"') {
          ++pos_;
          state_ = State::AttributeValueDoubleQuoted;
          goto l_attribute_value_quoted;
        } else if (pos_ != end_ && c == '\'') {
          ++pos_;
          state_ = State::AttributeValueSingleQuoted;
          goto l_attribute_value_quoted;
        } else if (pos_ != end_ && c == '>') {
          ++pos_;
          parse_error(ParseError::MissingAttributeValue);
          state_ = State::Data;
          return emit_current_tag();
        } else {
          state_ = State::AttributeValueUnquoted;
          goto l_attribute_value_unquoted;
        }
        break;
      }

      case State::AttributeValueDoubleQuoted:    // tokenizer: "attribute value (double-quoted)" state
      case State::AttributeValueSingleQuoted: {  // tokenizer: "attribute value (single-quoted)" state
      l_attribute_value_quoted:
        const bool double_quoted = state_ == State::AttributeValueDoubleQuoted;
        const char quote = double_quoted ? '"' : '\'';
        Piece& value = current_attribute().value;
        for (;;) {
          const char* stop = double_quoted ? scan_to<'"', '&', 0>(pos_, end_) : scan_to<'\'', '&', 0>(pos_, end_);
          append_input(value, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *pos_++;
          if (c == quote) {
            state_ = State::AfterAttributeValueQuoted;
            goto l_after_attribute_value_quoted;
          }
          if (c == '&') {
            return_state_ = state_;
            temp_begin_ = pos_ - 1;
            state_ = State::CharacterReference;
            goto l_character_reference;
          }
          parse_error(ParseError::UnexpectedNullCharacter);
          append_bytes(value, replacement_character);
        }
        break;
      }

      case State::AttributeValueUnquoted: {  // tokenizer: "attribute value (unquoted)" state
      l_attribute_value_unquoted:
        Piece& value = current_attribute().value;
        for (;;) {
          const char* stop = scan_class(pos_, end_, unquoted_value_stops);
          append_input(value, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *pos_++;
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::BeforeAttributeName;
            goto l_before_attribute_name;
          }
          if (c == '&') {
            return_state_ = State::AttributeValueUnquoted;
            temp_begin_ = pos_ - 1;
            state_ = State::CharacterReference;
            goto l_character_reference;
          }
          if (c == '>') {
            state_ = State::Data;
            return emit_current_tag();
          }
          if (c == '\0') {
            parse_error(ParseError::UnexpectedNullCharacter);
            append_bytes(value, replacement_character);
          } else {  // " ' < = `
            parse_error(ParseError::UnexpectedCharacterInUnquotedAttributeValue);
            append_input(value, pos_ - 1, pos_);
          }
        }
        break;
      }

      case State::AfterAttributeValueQuoted: {  // tokenizer: "after attribute value (quoted)" state
      l_after_attribute_value_quoted:
        if (pos_ == end_) {
          parse_error(ParseError::EofInTag);
          return emit_eof();
        }
        const char c = *pos_;
        if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
          ++pos_;
          state_ = State::BeforeAttributeName;
          goto l_before_attribute_name;
        } else if (c == '/') {
          ++pos_;
          state_ = State::SelfClosingStartTag;
          goto l_self_closing_start_tag;
        } else if (c == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_tag();
        } else {
          parse_error(ParseError::MissingWhitespaceBetweenAttributes);
          state_ = State::BeforeAttributeName;
        }
        break;
      }

      case State::SelfClosingStartTag:  // tokenizer: "self-closing start tag" state
      l_self_closing_start_tag:
        if (pos_ == end_) {
          parse_error(ParseError::EofInTag);
          return emit_eof();
        }
        if (*pos_ == '>') {
          ++pos_;
          self_closing_ = true;
          state_ = State::Data;
          return emit_current_tag();
        }
        parse_error(ParseError::UnexpectedSolidusInTag);
        state_ = State::BeforeAttributeName;
        goto l_before_attribute_name;

      case State::BogusComment: {  // tokenizer: "bogus comment" state
        for (;;) {
          const char* stop = scan_to<'>', 0>(pos_, end_);
          append_input(comment_, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            state_ = State::Data;  // which then emits the end-of-file token
            return emit_current_comment();
          }
          if (*pos_++ == '>') {
            state_ = State::Data;
            return emit_current_comment();
          }
          parse_error(ParseError::UnexpectedNullCharacter);
          append_bytes(comment_, replacement_character);
        }
      }

      case State::MarkupDeclarationOpen: {  // tokenizer: "markup declaration open" state
      l_markup_declaration_open:
        const auto left = static_cast<std::size_t>(end_ - pos_);
        if (left >= 2 && pos_[0] == '-' && pos_[1] == '-') {
          pos_ += 2;
          start_comment();
          state_ = State::CommentStart;
          goto l_comment_start;
        } else if (ascii_case_insensitive_starts_with(pos_, end_, "doctype")) {
          pos_ += 7;
          state_ = State::Doctype;
        } else if (left >= 7 && std::memcmp(pos_, "[CDATA[", 7) == 0) {
          pos_ += 7;
          if (cdata_allowed_) {
            state_ = State::CdataSection;
          } else {
            parse_error(ParseError::CdataInHtmlContent);
            start_comment();
            append_input(comment_, pos_ - 7, pos_);
            state_ = State::BogusComment;
          }
        } else {
          parse_error(ParseError::IncorrectlyOpenedComment);
          start_comment();
          state_ = State::BogusComment;
        }
        break;
      }

      case State::CommentStart:  // tokenizer: "comment start" state
      l_comment_start:
        if (pos_ != end_ && *pos_ == '-') {
          ++pos_;
          state_ = State::CommentStartDash;
        } else if (pos_ != end_ && *pos_ == '>') {
          ++pos_;
          parse_error(ParseError::AbruptClosingOfEmptyComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          state_ = State::Comment;
          goto l_comment;
        }
        break;

      case State::CommentStartDash:  // tokenizer: "comment start dash" state
        if (pos_ == end_) {
          parse_error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*pos_ == '-') {
          ++pos_;
          state_ = State::CommentEnd;
        } else if (*pos_ == '>') {
          ++pos_;
          parse_error(ParseError::AbruptClosingOfEmptyComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          append_literal(comment_, 1, "-");
          state_ = State::Comment;
        }
        break;

      case State::Comment: {  // tokenizer: "comment" state
      l_comment:
        for (;;) {
          const char* stop = scan_to<'<', '-', 0>(pos_, end_);
          append_input(comment_, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInComment);
            state_ = State::Data;
            return emit_current_comment();
          }
          const char c = *pos_++;
          if (c == '<') {
            append_input(comment_, pos_ - 1, pos_);
            state_ = State::CommentLessThanSign;
            break;
          }
          if (c == '-') {
            state_ = State::CommentEndDash;
            goto l_comment_end_dash;
          }
          parse_error(ParseError::UnexpectedNullCharacter);
          append_bytes(comment_, replacement_character);
        }
        break;
      }

      case State::CommentLessThanSign:  // tokenizer: "comment less-than sign" state
        if (pos_ != end_ && *pos_ == '!') {
          ++pos_;
          append_input(comment_, pos_ - 1, pos_);
          state_ = State::CommentLessThanSignBang;
        } else if (pos_ != end_ && *pos_ == '<') {
          ++pos_;
          append_input(comment_, pos_ - 1, pos_);
        } else {
          state_ = State::Comment;
        }
        break;

      case State::CommentLessThanSignBang:  // tokenizer: "comment less-than sign bang" state
        if (pos_ != end_ && *pos_ == '-') {
          ++pos_;
          state_ = State::CommentLessThanSignBangDash;
        } else {
          state_ = State::Comment;
        }
        break;

      case State::CommentLessThanSignBangDash:  // tokenizer: "comment less-than sign bang dash" state
        if (pos_ != end_ && *pos_ == '-') {
          ++pos_;
          state_ = State::CommentLessThanSignBangDashDash;
        } else {
          state_ = State::CommentEndDash;
        }
        break;

      case State::CommentLessThanSignBangDashDash:  // tokenizer: "comment less-than sign bang dash dash" state
        if (pos_ != end_ && *pos_ != '>') parse_error(ParseError::NestedComment);
        state_ = State::CommentEnd;
        goto l_comment_end;

      case State::CommentEndDash:  // tokenizer: "comment end dash" state
      l_comment_end_dash:
        if (pos_ == end_) {
          parse_error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*pos_ == '-') {
          ++pos_;
          state_ = State::CommentEnd;
          goto l_comment_end;
        } else {
          append_literal(comment_, 1, "-");
          state_ = State::Comment;
          goto l_comment;
        }
        break;

      case State::CommentEnd: {  // tokenizer: "comment end" state
      l_comment_end:
        if (pos_ == end_) {
          parse_error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        const char c = *pos_;
        if (c == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_comment();
        }
        if (c == '!') {
          ++pos_;
          state_ = State::CommentEndBang;
        } else if (c == '-') {
          ++pos_;
          // The dash that goes into the data is the first of the three, which keeps the
          // data one slice when it ends in dashes.
          append_literal(comment_, 3, "-");
        } else {
          append_literal(comment_, 2, "--");
          state_ = State::Comment;
        }
        break;
      }

      case State::CommentEndBang:  // tokenizer: "comment end bang" state
        if (pos_ == end_) {
          parse_error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*pos_ == '-') {
          ++pos_;
          append_literal(comment_, 4, "--!");
          state_ = State::CommentEndDash;
        } else if (*pos_ == '>') {
          ++pos_;
          parse_error(ParseError::IncorrectlyClosedComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          append_literal(comment_, 3, "--!");
          state_ = State::Comment;
        }
        break;

      case State::Doctype:  // tokenizer: "DOCTYPE" state
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          start_doctype();
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) {
          ++pos_;
        } else if (*pos_ != '>') {
          parse_error(ParseError::MissingWhitespaceBeforeDoctypeName);
        }
        state_ = State::BeforeDoctypeName;
        break;

      case State::BeforeDoctypeName: {  // tokenizer: "before DOCTYPE name" state
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        start_doctype();
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*pos_ == '>') {
          ++pos_;
          parse_error(ParseError::MissingDoctypeName);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        has_doctype_name_ = true;
        state_ = State::DoctypeName;  // which takes this character as the first of the name
        break;
      }

      case State::DoctypeName: {  // tokenizer: "DOCTYPE name" state
        for (;;) {
          const char* stop = scan_name<'>'>(pos_, end_, doctype_name_stops);
          append_input(doctype_name_, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInDoctype);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          const char c = *pos_++;
          if (c == '>') {
            state_ = State::Data;
            return emit_current_doctype();
          }
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::AfterDoctypeName;
            break;
          }
          if (c == '\0') {
            parse_error(ParseError::UnexpectedNullCharacter);
            append_bytes(doctype_name_, replacement_character);
          } else {
            append_lowercased(doctype_name_, pos_ - 1, pos_);
          }
        }
        break;
      }

      case State::AfterDoctypeName: {  // tokenizer: "after DOCTYPE name" state
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*pos_ == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (ascii_case_insensitive_starts_with(pos_, end_, "public")) {
          pos_ += 6;
          state_ = State::AfterDoctypePublicKeyword;
        } else if (ascii_case_insensitive_starts_with(pos_, end_, "system")) {
          pos_ += 6;
          state_ = State::AfterDoctypeSystemKeyword;
        } else {
          parse_error(ParseError::InvalidCharacterSequenceAfterDoctypeName);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::AfterDoctypePublicKeyword:  // tokenizer: "after DOCTYPE public keyword" state
      case State::AfterDoctypeSystemKeyword: {  // tokenizer: "after DOCTYPE system keyword" state
        const bool is_public = state_ == State::AfterDoctypePublicKeyword;
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *pos_;
        if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
          ++pos_;
          state_ = is_public ? State::BeforeDoctypePublicIdentifier : State::BeforeDoctypeSystemIdentifier;
        } else if (c == '"' || c == '\'') {
          parse_error(is_public ? ParseError::MissingWhitespaceAfterDoctypePublicKeyword
                                : ParseError::MissingWhitespaceAfterDoctypeSystemKeyword);
          ++pos_;
          if (is_public) {
            has_public_id_ = true;
            state_ = c == '"' ? State::DoctypePublicIdentifierDoubleQuoted : State::DoctypePublicIdentifierSingleQuoted;
          } else {
            has_system_id_ = true;
            state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
          }
        } else if (c == '>') {
          ++pos_;
          parse_error(is_public ? ParseError::MissingDoctypePublicIdentifier : ParseError::MissingDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        } else {
          parse_error(is_public ? ParseError::MissingQuoteBeforeDoctypePublicIdentifier
                                : ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::BeforeDoctypePublicIdentifier:    // tokenizer: "before DOCTYPE public identifier" state
      case State::BeforeDoctypeSystemIdentifier: {  // tokenizer: "before DOCTYPE system identifier" state
        const bool is_public = state_ == State::BeforeDoctypePublicIdentifier;
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *pos_;
        if (c == '"' || c == '\'') {
          ++pos_;
          if (is_public) {
            has_public_id_ = true;
            state_ = c == '"' ? State::DoctypePublicIdentifierDoubleQuoted : State::DoctypePublicIdentifierSingleQuoted;
          } else {
            has_system_id_ = true;
            state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
          }
        } else if (c == '>') {
          ++pos_;
          parse_error(is_public ? ParseError::MissingDoctypePublicIdentifier : ParseError::MissingDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        } else {
          parse_error(is_public ? ParseError::MissingQuoteBeforeDoctypePublicIdentifier
                                : ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::DoctypePublicIdentifierDoubleQuoted:  // tokenizer: "DOCTYPE public identifier (double-quoted)" state
      case State::DoctypePublicIdentifierSingleQuoted:  // tokenizer: "DOCTYPE public identifier (single-quoted)" state
      case State::DoctypeSystemIdentifierDoubleQuoted:  // tokenizer: "DOCTYPE system identifier (double-quoted)" state
      case State::DoctypeSystemIdentifierSingleQuoted: {  // tokenizer: "DOCTYPE system identifier (single-quoted)" state
        const bool is_public = state_ == State::DoctypePublicIdentifierDoubleQuoted ||
                               state_ == State::DoctypePublicIdentifierSingleQuoted;
        const bool double_quoted = state_ == State::DoctypePublicIdentifierDoubleQuoted ||
                                   state_ == State::DoctypeSystemIdentifierDoubleQuoted;
        Piece& id = is_public ? public_id_ : system_id_;
        for (;;) {
          const char* stop = double_quoted ? scan_to<'"', '>', 0>(pos_, end_) : scan_to<'\'', '>', 0>(pos_, end_);
          append_input(id, pos_, stop);
          pos_ = stop;
          if (pos_ == end_) {
            parse_error(ParseError::EofInDoctype);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          const char c = *pos_++;
          if (c == '\0') {
            parse_error(ParseError::UnexpectedNullCharacter);
            append_bytes(id, replacement_character);
            continue;
          }
          if (c == '>') {
            parse_error(is_public ? ParseError::AbruptDoctypePublicIdentifier : ParseError::AbruptDoctypeSystemIdentifier);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          state_ = is_public ? State::AfterDoctypePublicIdentifier : State::AfterDoctypeSystemIdentifier;
          break;
        }
        break;
      }

      case State::AfterDoctypePublicIdentifier:               // tokenizer: "after DOCTYPE public identifier" state
      case State::BetweenDoctypePublicAndSystemIdentifiers: {  // tokenizer: "between DOCTYPE public and system identifiers" state
        const bool after = state_ == State::AfterDoctypePublicIdentifier;
        if (after) {
          if (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) {
            ++pos_;
            state_ = State::BetweenDoctypePublicAndSystemIdentifiers;
            break;
          }
        } else {
          while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        }
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *pos_;
        if (c == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (c == '"' || c == '\'') {
          ++pos_;
          if (after) parse_error(ParseError::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers);
          has_system_id_ = true;
          state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
        } else {
          parse_error(ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::AfterDoctypeSystemIdentifier:  // tokenizer: "after DOCTYPE system identifier" state
        while (pos_ != end_ && is_tokenizer_whitespace(static_cast<unsigned char>(*pos_))) ++pos_;
        if (pos_ == end_) {
          parse_error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*pos_ == '>') {
          ++pos_;
          state_ = State::Data;
          return emit_current_doctype();
        }
        parse_error(ParseError::UnexpectedCharacterAfterDoctypeSystemIdentifier);
        state_ = State::BogusDoctype;  // force-quirks stays as it is
        break;

      case State::BogusDoctype: {  // tokenizer: "bogus DOCTYPE" state
        const char* stop = scan_to<'>', 0>(pos_, end_);
        pos_ = stop;
        if (pos_ == end_) {
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*pos_++ == '>') {
          state_ = State::Data;
          return emit_current_doctype();
        }
        parse_error(ParseError::UnexpectedNullCharacter);  // and the NUL is ignored
        break;
      }

      case State::CdataSection: {  // tokenizer: "CDATA section" state
        const char* stop = scan_to<']'>(pos_, end_);
        emit_text(pos_, stop);
        pos_ = stop;
        if (pos_ == end_) {
          parse_error(ParseError::EofInCdata);
          return emit_eof();
        }
        ++pos_;
        state_ = State::CdataSectionBracket;
        break;
      }

      case State::CdataSectionBracket:  // tokenizer: "CDATA section bracket" state
        if (pos_ != end_ && *pos_ == ']') {
          ++pos_;
          state_ = State::CdataSectionEnd;
        } else {
          emit_text(pos_ - 1, pos_);
          state_ = State::CdataSection;
        }
        break;

      case State::CdataSectionEnd:  // tokenizer: "CDATA section end" state
        if (pos_ != end_ && *pos_ == ']') {
          ++pos_;
          emit_text(pos_ - 3, pos_ - 2);  // the first of three brackets; the last two may still close
        } else if (pos_ != end_ && *pos_ == '>') {
          ++pos_;
          state_ = State::Data;
        } else {
          emit_text(pos_ - 2, pos_);
          state_ = State::CdataSection;
        }
        break;

      case State::CharacterReference:  // tokenizer: "character reference" state
      l_character_reference:
        if (pos_ != end_ && is_ascii_alphanumeric(static_cast<unsigned char>(*pos_))) {
          state_ = State::NamedCharacterReference;
          goto l_named_character_reference;
        } else if (pos_ != end_ && *pos_ == '#') {
          ++pos_;
          state_ = State::NumericCharacterReference;
        } else {
          flush_input(temp_begin_, pos_);
          state_ = return_state_;
        }
        break;

      case State::NamedCharacterReference:  // tokenizer: "named character reference" state
      l_named_character_reference:
        named_character_reference();
        break;

      case State::AmbiguousAmpersand: {  // tokenizer: "ambiguous ampersand" state
        const char* stop = pos_;
        while (stop != end_ && is_ascii_alphanumeric(static_cast<unsigned char>(*stop))) ++stop;
        flush_input(pos_, stop);
        pos_ = stop;
        if (pos_ != end_ && *pos_ == ';') parse_error(ParseError::UnknownNamedCharacterReference);
        state_ = return_state_;
        break;
      }

      case State::NumericCharacterReference:  // tokenizer: "numeric character reference" state
        char_ref_code_ = 0;
        if (pos_ != end_ && (*pos_ == 'x' || *pos_ == 'X')) {
          ++pos_;
          state_ = State::HexadecimalCharacterReferenceStart;
        } else {
          state_ = State::DecimalCharacterReferenceStart;
        }
        break;

      case State::HexadecimalCharacterReferenceStart:  // tokenizer: "hexadecimal character reference start" state
      case State::DecimalCharacterReferenceStart: {    // tokenizer: "decimal character reference start" state
        const bool hex = state_ == State::HexadecimalCharacterReferenceStart;
        const bool digit = pos_ != end_ && (hex ? is_ascii_hex_digit(static_cast<unsigned char>(*pos_))
                                                : is_ascii_digit(static_cast<unsigned char>(*pos_)));
        if (digit) {
          state_ = hex ? State::HexadecimalCharacterReference : State::DecimalCharacterReference;
        } else {
          parse_error(ParseError::AbsenceOfDigitsInNumericCharacterReference);
          flush_input(temp_begin_, pos_);
          state_ = return_state_;
        }
        break;
      }

      case State::HexadecimalCharacterReference:  // tokenizer: "hexadecimal character reference" state
      case State::DecimalCharacterReference: {    // tokenizer: "decimal character reference" state
        const bool hex = state_ == State::HexadecimalCharacterReference;
        // Past 0x10FFFF the value only has to stay out of range, so it saturates there
        // and long digit strings cannot overflow.
        for (; pos_ != end_; ++pos_) {
          const auto c = static_cast<unsigned char>(*pos_);
          std::uint32_t d;
          if (is_ascii_digit(c)) {
            d = c - '0';
          } else if (hex && is_ascii_hex_digit(c)) {
            d = (c | 0x20) - 'a' + 10;
          } else {
            break;
          }
          char_ref_code_ = char_ref_code_ * (hex ? 16 : 10) + d;
          if (char_ref_code_ > 0x10FFFF) char_ref_code_ = 0x110000;
        }
        if (pos_ != end_ && *pos_ == ';') {
          ++pos_;
        } else {
          parse_error(ParseError::MissingSemicolonAfterCharacterReference);
        }
        state_ = State::NumericCharacterReferenceEnd;
        break;
      }

      case State::NumericCharacterReferenceEnd: {  // tokenizer: "numeric character reference end" state
        char32_t c = char_ref_code_;
        if (c == 0) {
          parse_error(ParseError::NullCharacterReference);
          c = 0xFFFD;
        } else if (c > 0x10FFFF) {
          parse_error(ParseError::CharacterReferenceOutsideUnicodeRange);
          c = 0xFFFD;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          parse_error(ParseError::SurrogateCharacterReference);
          c = 0xFFFD;
        } else if (is_noncharacter(c)) {
          parse_error(ParseError::NoncharacterCharacterReference);
        } else if (c == 0x0D || ((c < 0x20 || (c >= 0x7F && c <= 0x9F)) && !is_tokenizer_whitespace(static_cast<unsigned char>(c)))) {
          parse_error(ParseError::ControlCharacterReference);
          if (c >= 0x80 && c <= 0x9F) c = c1_replacements[c - 0x80];
        }
        flush_code_point(c);
        state_ = return_state_;
        break;
      }
    }
  }
}

void Tokenizer::named_character_reference() {
  const NamedReferenceMatch match = match_named_reference(pos_, end_);
  if (!match.reference) {
    flush_input(temp_begin_, pos_);  // the '&'
    state_ = State::AmbiguousAmpersand;
    return;
  }
  const char* after = pos_ + match.length;
  const bool semicolon = match.reference->name.back() == ';';
  pos_ = after;
  // Historical rule: in an attribute, "&amp=" and "&ampx" stay as written.
  if (charref_in_attribute() && !semicolon && after != end_ &&
      (*after == '=' || is_ascii_alphanumeric(static_cast<unsigned char>(*after)))) {
    flush_input(temp_begin_, pos_);
    state_ = return_state_;
    return;
  }
  if (!semicolon) parse_error(ParseError::MissingSemicolonAfterCharacterReference);
  flush_code_point(match.reference->code_points[0]);
  if (match.reference->code_points[1] != 0) flush_code_point(match.reference->code_points[1]);
  state_ = return_state_;
}

}  // namespace html
