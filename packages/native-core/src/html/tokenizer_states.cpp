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

// The three bytes are the UTF-8 form of U+FFFD. They do not occur at that spot in the input, so
// names, attribute values, comments and identifiers take them through append_bytes, while ordinary
// runs go through append_input as slices of the input. Text has its own helper,
// emit_replacement_character.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";  // U+FFFD

// Builds a lookup table with one flag per byte value, at compile time for the constants below.
// With upper_stops set, A to Z count as stops too, so a name scan halts at each capital and the
// caller can lowercase it; lower-case runs are taken whole.
constexpr ByteClass make_class(std::string_view stops, bool upper_stops) {
  ByteClass cls;
  // The cast matters where char is signed: a byte of 0x80 or above would otherwise become a
  // negative index into the table.
  for (char c : stops) cls.stop[static_cast<unsigned char>(c)] = true;
  if (upper_stops) {
    for (int c = 'A'; c <= 'Z'; ++c) cls.stop[c] = true;
  }
  return cls;
}

using namespace std::string_view_literals;
// Bytes that end a plain run of a tag name, an attribute name, an unquoted value, a DOCTYPE name.
constexpr ByteClass tag_name_stops = make_class("\t\n\f />\0"sv, true);
// The sv suffix keeps the embedded NUL. Built from a plain C string, the view would end at the \0,
// and here the NUL, both quotes and '<' would drop out of the class. The equals sign and the
// quotes are what this class adds to the tag name's stops.
constexpr ByteClass attribute_name_stops = make_class("\t\n\f />=\0\"'<"sv, true);
// Capitals are no stops here because values keep their case. The slash is missing on purpose of
// the grammar: in <a href=/x/> the value is "/x/" and the tag is not self-closing.
constexpr ByteClass unquoted_value_stops = make_class("\t\n\f &>\0\"'<=`"sv, false);
// There is no slash in this class, so a slash inside a DOCTYPE name is taken as part of the name.
constexpr ByteClass doctype_name_stops = make_class("\t\n\f >\0"sv, true);

// Only the input is folded, so the third argument must already be lower case. The length test
// comes first and keeps the loop inside the input: "<!doc" at the very end gives false for
// "doctype" rather than reading past the end. The subtraction needs p to be no greater than end.
bool ascii_case_insensitive_starts_with(const char* p, const char* end, std::string_view lower) {
  if (static_cast<std::size_t>(end - p) < lower.size()) return false;
  for (std::size_t i = 0; i < lower.size(); ++i) {
    if (to_ascii_lower(p[i]) != lower[i]) return false;
  }
  return true;
}

// The "numeric character reference end" state's replacements for 0x80-0x9F.
constexpr char32_t c1_replacements[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178,
};

// The mask drops the plane number and the lowest bit, so the second test catches the last two code
// points of every plane. For 0x1FFFF the result is 0xFFFE and matches; for 0xFFFD it is 0xFFFC and
// does not.
constexpr bool is_noncharacter(char32_t c) { return (c >= 0xFDD0 && c <= 0xFDEF) || (c & 0xFFFE) == 0xFFFE; }

}  // namespace

// Shared by the RCDATA, RAWTEXT, script data and script data escaped "end tag name"
// states: the name so far is the ASCII letters after "</", lowercased into the tag.
// Returns true when it emitted the end tag.
bool Tokenizer::end_tag_name_state(State fallback) {
  // On entry pos_ is at the first letter, temp_begin_ is at the '<', and start_tag(true) has
  // already been called by the "end tag open" state.
  const char* stop = pos_;
  while (stop != end_ && is_ascii_alpha(static_cast<unsigned char>(*stop))) ++stop;
  // The name must be stored before is_appropriate_end_tag() is asked, since that check gets no
  // argument and has to work from the tokenizer's own members.
  append_lowercased(tag_name_, pos_, stop);
  pos_ = stop;
  // A name that runs up to the end of the input is no end tag, even if it fits: "</title" as the
  // last bytes of a title comes out as text. The same goes for a fitting name followed by some
  // other byte, such as "</title1".
  if (pos_ != end_ && is_appropriate_end_tag()) {
    const auto c = static_cast<unsigned char>(*pos_);
    if (is_tokenizer_whitespace(c)) {
      ++pos_;
      state_ = State::BeforeAttributeName;
      // The tag has its name but is not finished. False sends run() round its loop, where the
      // attribute states complete the tag and emit it.
      return false;
    }
    if (c == '/') {
      ++pos_;
      state_ = State::SelfClosingStartTag;
      return false;
    }
    if (c == '>') {
      ++pos_;
      // The state is set before the tag goes out, so whatever the call does to state_ is not
      // overwritten afterwards.
      state_ = State::Data;
      emit_current_tag();
      return true;
    }
  }
  // Anything else: "</" and the temporary buffer go out as text, exactly as they stand
  // in the input.
  emit_text(temp_begin_, pos_);
  // The byte after the letters has not been consumed, so the fallback state examines it afresh. In
  // "</b</title>" inside a title, "</b" becomes text and the second '<' can still open the real
  // end tag.
  state_ = fallback;
  return false;
}

// Runs until one tag, comment, DOCTYPE or end-of-file token has been emitted, or until a text scan
// reaches its limit and suspends. Text alone does not end the call. Everything needed to go on
// (state, position, half-built token, return state) lives in members, so the next call picks up
// where this one stopped.
void Tokenizer::run() {
  // The position lives in a local while the machine runs: as a member it would be
  // reloaded after every byte stored through a char pointer (which may alias anything).
  // Helpers that work on pos_ (or report errors, which are ordered by it) get it
  // synchronised around the call; every exit writes it back.
  const char* p = pos_;
  const char* const end = end_;
  // Text states scan up to here; past it only when they start there (see text_limit_).
  const char* const limit = text_limit_;
  // The lambda captures p by reference and so judges the current position at each call. Starting
  // at or past the limit gives the end of the input, which means that a call made after a
  // suspension gets beyond the limit instead of stopping there again.
  auto text_end = [&] { return p < limit ? limit : end; };
  // The destructor runs after the expression of a return statement has been evaluated, so p has
  // the last word over pos_. A helper that moves pos_ therefore needs its result copied back to p,
  // or the move is lost.
  struct WriteBack {
    const char*& member;
    const char*& local;
    ~WriteBack() { member = local; }
  } write_back{pos_, p};
  // The reported position is wherever p stands at the call. Most states have already stepped over
  // a NUL when they report it, while a character that will be looked at again is reported with p
  // still on it.
  auto error = [&](ParseError e) {
    pos_ = p;  // stream errors are reported up to the current position
    parse_error(e);
  };
  auto emit_tag = [&] {  // may report end tag errors
    pos_ = p;
    emit_current_tag();
  };
  auto finish_name = [&] {  // may report a duplicate
    pos_ = p;
    finish_attribute_name();
  };
  // Synchronises both ways: the shared method starts from pos_ and moves it past the name and
  // perhaps the terminator, so p must be read back before the loop goes on.
  auto end_tag_name = [&](State fallback) {
    pos_ = p;
    const bool emitted = end_tag_name_state(fallback);
    p = pos_;
    return emitted;
  };

  for (;;) {
    // A break leads back here and dispatches on the new state_. The gotos skip that dispatch on
    // frequent paths, but state_ is still set before each one, because some targets read it. The
    // labels stand ahead of their block's declarations, since C++ forbids a jump past an
    // initialised variable.
    switch (state_) {
      case State::Data: {  // tokenizer: "data" state
        const char* const stop_at = text_end();
        // The scan gives the first stop byte, or stop_at when there is none. Everything before it
        // goes out as one piece of text, which may be empty.
        const char* stop = scan_to<'<', '&', 0>(p, stop_at);
        emit_text(p, stop);
        p = stop;
        // This test must come before the read of *p below. Reaching the end of the input gives the
        // end-of-file token; reaching only the text limit suspends with state_ unchanged, so the
        // next call continues in this same state.
        if (p == stop_at) return p == end ? emit_eof() : suspend();
        const char c = *p++;
        if (c == '<') {
          state_ = State::TagOpen;
          goto l_tag_open;
        } else if (c == '&') {
          return_state_ = State::Data;
          // Remembers where the '&' is. If the reference comes to nothing, the characters from
          // here to the current position are put back exactly as written.
          temp_begin_ = p - 1;
          state_ = State::CharacterReference;
          goto l_character_reference;
        } else {  // U+0000 goes to the tree builder as it is
          error(ParseError::UnexpectedNullCharacter);
          // The NUL itself is passed on as a one-byte slice. RCDATA, RAWTEXT, script data and
          // PLAINTEXT replace it with U+FFFD instead.
          emit_text(p - 1, p);
        }
        break;
      }

      case State::Rcdata: {  // tokenizer: "RCDATA" state
        for (;;) {
          const char* const stop_at = text_end();
          const char* stop = scan_to<'<', '&', 0>(p, stop_at);
          emit_text(p, stop);
          p = stop;
          if (p == stop_at) return p == end ? emit_eof() : suspend();
          const char c = *p++;
          if (c == '<') {
            // The "RCDATA less-than sign" state gives a '<' not followed by '/' straight
            // back as text; we do that here and scan on.
            if (p != end && *p == '/') {
              // The '/' is only looked at, not consumed; the next state takes it. The break leaves
              // the inner loop, and the one after the loop leaves the switch.
              state_ = State::RcdataLessThanSign;
              break;
            }
            emit_text(p - 1, p);
          } else if (c == '&') {
            return_state_ = State::Rcdata;
            temp_begin_ = p - 1;
            state_ = State::CharacterReference;
            break;
          } else {
            error(ParseError::UnexpectedNullCharacter);
            emit_replacement_character();
          }
        }
        break;
      }

      case State::Rawtext:       // tokenizer: "RAWTEXT" state
      case State::ScriptData: {  // tokenizer: "script data" state
        // One body serves both states, so the difference is read once, before state_ changes. It
        // decides whether "<!" is of interest and which less-than sign state follows.
        const bool script = state_ == State::ScriptData;
        for (;;) {
          const char* const stop_at = text_end();
          // '&' is not among the stops: character references are not decoded in these two states,
          // so "&amp;" stays five characters of text.
          const char* stop = scan_to<'<', 0>(p, stop_at);
          emit_text(p, stop);
          p = stop;
          if (p == stop_at) return p == end ? emit_eof() : suspend();
          if (*p++ == '<') {
            // As in RCDATA: a '<' that cannot start an end tag (or, in script data, an
            // escape) goes back as text without a trip through the less-than sign state.
            if (p != end && (*p == '/' || (script && *p == '!'))) {
              state_ = script ? State::ScriptDataLessThanSign : State::RawtextLessThanSign;
              break;
            }
            emit_text(p - 1, p);
          } else {
            error(ParseError::UnexpectedNullCharacter);
            emit_replacement_character();
          }
        }
        break;
      }

      case State::Plaintext: {  // tokenizer: "PLAINTEXT" state
        const char* const stop_at = text_end();
        // Only NUL stops this scan. No tag can end this state, so it lasts until the end of the
        // input.
        const char* stop = scan_to<0>(p, stop_at);
        emit_text(p, stop);
        p = stop;
        if (p == stop_at) return p == end ? emit_eof() : suspend();
        ++p;
        error(ParseError::UnexpectedNullCharacter);
        emit_replacement_character();
        break;
      }

      case State::TagOpen: {  // tokenizer: "tag open" state
      l_tag_open:
        if (p == end) {
          error(ParseError::EofBeforeTagName);
          // p is one past the '<' in this state, so this slice is the '<' itself. A lone '<' at
          // the end of the input is text.
          emit_text(p - 1, p);
          return emit_eof();
        }
        const auto c = static_cast<unsigned char>(*p);
        if (is_ascii_alpha(c)) {
          start_tag(false);
          state_ = State::TagName;
          goto l_tag_name;
        } else if (c == '!') {
          ++p;
          state_ = State::MarkupDeclarationOpen;
          goto l_markup_declaration_open;
        } else if (c == '/') {
          ++p;
          state_ = State::EndTagOpen;
          goto l_end_tag_open;
        } else if (c == '?') {
          error(ParseError::UnexpectedQuestionMarkInsteadOfTagName);
          // The '?' stays unconsumed and becomes the first character of the comment: <?xml> gives
          // a comment with the data "?xml".
          start_comment();
          state_ = State::BogusComment;
        } else {
          error(ParseError::InvalidFirstCharacterOfTagName);
          // Only the '<' goes out; the character after it is scanned again in the data state. That
          // way "a < b" stays text, and in "<<b>" the second '<' can still start a tag.
          emit_text(p - 1, p);
          state_ = State::Data;
        }
        break;
      }

      case State::EndTagOpen: {  // tokenizer: "end tag open" state
      l_end_tag_open:
        if (p == end) {
          error(ParseError::EofBeforeTagName);
          // Both bytes of "</" have been consumed by now and neither has been emitted, so they go
          // out together here.
          emit_text(p - 2, p);
          return emit_eof();
        }
        const auto c = static_cast<unsigned char>(*p);
        if (is_ascii_alpha(c)) {
          start_tag(true);
          state_ = State::TagName;
          goto l_tag_name;
        } else if (c == '>') {
          ++p;
          error(ParseError::MissingEndTagName);
          // "</>" yields an error and no token at all, not even text.
          state_ = State::Data;
        } else {
          error(ParseError::InvalidFirstCharacterOfTagName);
          // As nothing after "</" is consumed, that character opens the comment data: "</ x>"
          // becomes a comment holding " x".
          start_comment();
          state_ = State::BogusComment;
        }
        break;
      }

      case State::TagName: {  // tokenizer: "tag name" state
      l_tag_name:
        for (;;) {
          // For "dIv" the scan stops three times: "d" is appended as a slice, "I" is lowercased on
          // its own further down, "v" is a slice again, and then the terminator ends the name.
          const char* stop = scan_name<'/', '>'>(p, end, tag_name_stops);
          append_input(tag_name_, p, stop);
          p = stop;
          if (p == end) {
            // An unfinished tag is dropped when the input ends. Only the error and the end-of-file
            // token come out, here and in the attribute states below.
            error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *p++;
          if (c == '>') {
            state_ = State::Data;
            return emit_tag();
          }
          if (c == '/') {
            state_ = State::SelfClosingStartTag;
            goto l_self_closing_start_tag;
          }
          if (c == '\0') {
            error(ParseError::UnexpectedNullCharacter);
            append_bytes(tag_name_, replacement_character);
            continue;
          }
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::BeforeAttributeName;
            goto l_before_attribute_name;
          }
          append_lowercased(tag_name_, p - 1, p);  // an upper-case letter
        }
        break;
      }

      case State::RcdataLessThanSign:  // tokenizer: "RCDATA less-than sign" state
        if (p != end && *p == '/') {
          ++p;
          // Points at the '<'. If the name that follows is not the awaited end tag,
          // end_tag_name_state emits the text from here on, so nothing may be emitted between this
          // line and that decision.
          temp_begin_ = p - 2;
          state_ = State::RcdataEndTagOpen;
        } else {
          emit_text(p - 1, p);
          state_ = State::Rcdata;
        }
        break;

      case State::RcdataEndTagOpen:  // tokenizer: "RCDATA end tag open" state
        if (p != end && is_ascii_alpha(static_cast<unsigned char>(*p))) {
          // The tag must be started here, before the name state, since that state only appends to
          // the name. The letter is left for it to consume.
          start_tag(true);
          state_ = State::RcdataEndTagName;
        } else {
          emit_text(p - 2, p);
          state_ = State::Rcdata;
        }
        break;

      case State::RcdataEndTagName:  // tokenizer: "RCDATA end tag name" state
        // True means an end tag went out, and run() has to stop after a token. False means the
        // method has already chosen the next state.
        if (end_tag_name(State::Rcdata)) return;
        break;

      case State::RawtextLessThanSign:  // tokenizer: "RAWTEXT less-than sign" state
        if (p != end && *p == '/') {
          ++p;
          temp_begin_ = p - 2;
          state_ = State::RawtextEndTagOpen;
        } else {
          emit_text(p - 1, p);
          state_ = State::Rawtext;
        }
        break;

      case State::RawtextEndTagOpen:  // tokenizer: "RAWTEXT end tag open" state
        if (p != end && is_ascii_alpha(static_cast<unsigned char>(*p))) {
          start_tag(true);
          state_ = State::RawtextEndTagName;
        } else {
          emit_text(p - 2, p);
          state_ = State::Rawtext;
        }
        break;

      case State::RawtextEndTagName:  // tokenizer: "RAWTEXT end tag name" state
        if (end_tag_name(State::Rawtext)) return;
        break;

      case State::ScriptDataLessThanSign:  // tokenizer: "script data less-than sign" state
        if (p != end && *p == '/') {
          ++p;
          temp_begin_ = p - 2;
          state_ = State::ScriptDataEndTagOpen;
        } else if (p != end && *p == '!') {
          ++p;
          // "<!" can be nothing but text in a script, so it is emitted at once, and the dashes
          // after it likewise. Only the state remembers that "<!--" may be forming.
          emit_text(p - 2, p);
          state_ = State::ScriptDataEscapeStart;
        } else {
          emit_text(p - 1, p);
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEndTagOpen:  // tokenizer: "script data end tag open" state
        if (p != end && is_ascii_alpha(static_cast<unsigned char>(*p))) {
          start_tag(true);
          state_ = State::ScriptDataEndTagName;
        } else {
          emit_text(p - 2, p);
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEndTagName:  // tokenizer: "script data end tag name" state
        if (end_tag_name(State::ScriptData)) return;
        break;

      case State::ScriptDataEscapeStart:  // tokenizer: "script data escape start" state
        if (p != end && *p == '-') {
          ++p;
          emit_text(p - 1, p);
          state_ = State::ScriptDataEscapeStartDash;
        } else {
          // The character is not consumed. It goes back to script data, where a '<' can still
          // begin an end tag.
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEscapeStartDash:  // tokenizer: "script data escape start dash" state
        if (p != end && *p == '-') {
          ++p;
          emit_text(p - 1, p);
          // After "<!--" the machine goes straight to the dash dash state, so those two dashes
          // also count for the closing side: "<!-->" is back in plain script data at the '>'.
          state_ = State::ScriptDataEscapedDashDash;
        } else {
          state_ = State::ScriptData;
        }
        break;

      case State::ScriptDataEscaped: {  // tokenizer: "script data escaped" state
        const char* const stop_at = text_end();
        const char* stop = scan_to<'-', '<', 0>(p, stop_at);
        emit_text(p, stop);
        p = stop;
        // Unlike plain script data, ending inside this state is an error, so the two reasons for
        // stopping have to be told apart before anything is reported.
        if (p == stop_at) {
          if (p != end) return suspend();
          error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *p++;
        if (c == '-') {
          emit_text(p - 1, p);
          state_ = State::ScriptDataEscapedDash;
        } else if (c == '<') {
          // The '<' is held back for now, because it may begin an end tag and would then not be
          // text. The less-than sign state emits it once that is ruled out.
          state_ = State::ScriptDataEscapedLessThanSign;
        } else {
          error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::ScriptDataEscapedDash:        // tokenizer: "script data escaped dash" state
      // The two states differ only in what '>' means: after two or more dashes it ends the escaped
      // section, after one dash it is ordinary text. A further '-' keeps the machine in the dash
      // dash state, so "--->" closes as well as "-->".
      case State::ScriptDataEscapedDashDash: {  // tokenizer: "script data escaped dash dash" state
        if (p == end) {
          error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *p++;
        if (c == '-') {
          emit_text(p - 1, p);
          state_ = State::ScriptDataEscapedDashDash;
        } else if (c == '<') {
          state_ = State::ScriptDataEscapedLessThanSign;
        } else if (c == '>' && state_ == State::ScriptDataEscapedDashDash) {
          // Back in plain script data, although the script element itself is still open; only its
          // end tag closes that.
          emit_text(p - 1, p);
          state_ = State::ScriptData;
        } else if (c == '\0') {
          error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
          state_ = State::ScriptDataEscaped;
        } else {
          emit_text(p - 1, p);
          state_ = State::ScriptDataEscaped;
        }
        break;
      }

      case State::ScriptDataEscapedLessThanSign:  // tokenizer: "script data escaped less-than sign" state
        if (p != end && *p == '/') {
          ++p;
          temp_begin_ = p - 2;
          state_ = State::ScriptDataEscapedEndTagOpen;
        } else if (p != end && is_ascii_alpha(static_cast<unsigned char>(*p))) {
          // The count must be cleared before a new name is collected, or letters of an earlier one
          // would take part in the comparison. Only the '<' is emitted here; the letter stays for
          // the next state to collect.
          script_len_ = 0;
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapeStart;
        } else {
          emit_text(p - 1, p);
          state_ = State::ScriptDataEscaped;
        }
        break;

      case State::ScriptDataEscapedEndTagOpen:  // tokenizer: "script data escaped end tag open" state
        if (p != end && is_ascii_alpha(static_cast<unsigned char>(*p))) {
          start_tag(true);
          state_ = State::ScriptDataEscapedEndTagName;
        } else {
          emit_text(p - 2, p);
          state_ = State::ScriptDataEscaped;
        }
        break;

      case State::ScriptDataEscapedEndTagName:  // tokenizer: "script data escaped end tag name" state
        if (end_tag_name(State::ScriptDataEscaped)) return;
        break;

      case State::ScriptDataDoubleEscapeStart:  // tokenizer: "script data double escape start" state
      case State::ScriptDataDoubleEscapeEnd: {  // tokenizer: "script data double escape end" state
        const bool starting = state_ == State::ScriptDataDoubleEscapeStart;
        // The same steps serve both directions, with the two target states swapped. Inside "<!--",
        // "<script>" moves from escaped to double escaped, where "</script>" does not end the
        // element but moves back to escaped. Any other name leaves the machine on the level it was
        // on.
        const State inside = starting ? State::ScriptDataEscaped : State::ScriptDataDoubleEscaped;
        const State outside = starting ? State::ScriptDataDoubleEscaped : State::ScriptDataEscaped;
        // The temporary buffer only matters as "is it `script`": keep up to 7 letters.
        const char* stop = p;
        while (stop != end && is_ascii_alpha(static_cast<unsigned char>(*stop))) {
          // Letters beyond the buffer are emitted but not stored. A seventh stored letter is
          // enough to tell "scripts" from "script", because the length is then no longer 6, and
          // the bound keeps long names from writing past the buffer.
          if (script_len_ < sizeof script_buf_) script_buf_[script_len_++] = to_ascii_lower(*stop);
          ++stop;
        }
        emit_text(p, stop);
        p = stop;
        if (p != end) {
          const auto c = static_cast<unsigned char>(*p);
          if (is_tokenizer_whitespace(c) || c == '/' || c == '>') {
            ++p;
            emit_text(p - 1, p);
            const bool is_script = script_len_ == 6 && std::memcmp(script_buf_, "script", 6) == 0;
            state_ = is_script ? outside : inside;
            break;
          }
        }
        // Reached at the end of the input, or when the letters are followed by something other
        // than whitespace, '/' or '>'. That character is not consumed, so the state chosen here
        // handles it, including a '<' or a dash.
        state_ = inside;
        break;
      }

      case State::ScriptDataDoubleEscaped: {  // tokenizer: "script data double escaped" state
        const char* const stop_at = text_end();
        const char* stop = scan_to<'-', '<', 0>(p, stop_at);
        emit_text(p, stop);
        p = stop;
        if (p == stop_at) {
          if (p != end) return suspend();
          error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *p++;
        if (c == '-') {
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapedDash;
        } else if (c == '<') {
          // Here the '<' goes out immediately, in contrast to the escaped state: no end tag can
          // start on this level, so there is nothing to wait for.
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapedLessThanSign;
        } else {
          error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
        }
        break;
      }

      case State::ScriptDataDoubleEscapedDash:        // tokenizer: "script data double escaped dash" state
      case State::ScriptDataDoubleEscapedDashDash: {  // tokenizer: "script data double escaped dash dash" state
        if (p == end) {
          error(ParseError::EofInScriptHtmlCommentLikeText);
          return emit_eof();
        }
        const char c = *p++;
        if (c == '-') {
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapedDashDash;
        } else if (c == '<') {
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapedLessThanSign;
        } else if (c == '>' && state_ == State::ScriptDataDoubleEscapedDashDash) {
          emit_text(p - 1, p);
          // "-->" leaves both levels at once and returns to plain script data, not to the escaped
          // state.
          state_ = State::ScriptData;
        } else if (c == '\0') {
          error(ParseError::UnexpectedNullCharacter);
          emit_replacement_character();
          state_ = State::ScriptDataDoubleEscaped;
        } else {
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscaped;
        }
        break;
      }

      case State::ScriptDataDoubleEscapedLessThanSign:  // tokenizer: "script data double escaped less-than sign" state
        if (p != end && *p == '/') {
          ++p;
          // Starts a fresh name for the shared state above, which compares it with "script" to
          // decide whether this "</" ends the double escape.
          script_len_ = 0;
          emit_text(p - 1, p);
          state_ = State::ScriptDataDoubleEscapeEnd;
        } else {
          // Nothing to emit: the '<' went out before this state was entered, and the current
          // character is left where it is.
          state_ = State::ScriptDataDoubleEscaped;
        }
        break;

      case State::BeforeAttributeName: {  // tokenizer: "before attribute name" state
      l_before_attribute_name:
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        // The end of the input takes this path too, and the next state reports it. Past this test
        // *p can be read, since p is known to be before the end.
        if (p == end || *p == '/' || *p == '>') {
          state_ = State::AfterAttributeName;
          goto l_after_attribute_name;
        }
        start_attribute();
        if (*p == '=') {
          error(ParseError::UnexpectedEqualsSignBeforeAttributeName);
          // A leading '=' has to be taken here, because the name state would treat it as the end
          // of the name. So <a =b> has one attribute, named "=b".
          append_input(current_attribute().name, p, p + 1);
          ++p;
        }
        state_ = State::AttributeName;
        goto l_attribute_name;
      }

      case State::AttributeName: {  // tokenizer: "attribute name" state
      l_attribute_name:
        // The reference is only used until finish_name(), which closes the name and may report a
        // duplicate. Every way out of this loop calls it exactly once.
        Piece& name = current_attribute().name;
        for (;;) {
          const char* stop = scan_name<'/', '>', '=', '"', '\'', '<'>(p, end, attribute_name_stops);
          append_input(name, p, stop);
          p = stop;
          if (p == end) {
            // The name is finished even though the tag will be dropped, so a duplicate is still
            // reported. The end-of-tag error follows from the next state, after it in order.
            finish_name();
            state_ = State::AfterAttributeName;
            goto l_after_attribute_name;
          }
          // The terminator is only looked at here: whitespace, '/' and '>' are left for the next
          // state. The characters handled further down are consumed first.
          const char c = *p;
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c)) || c == '/' || c == '>') {
            finish_name();
            state_ = State::AfterAttributeName;
            goto l_after_attribute_name;
          }
          ++p;
          if (c == '=') {
            finish_name();
            state_ = State::BeforeAttributeValue;
            goto l_before_attribute_value;
          }
          if (c == '\0') {
            error(ParseError::UnexpectedNullCharacter);
            append_bytes(name, replacement_character);
          } else if (c == '"' || c == '\'' || c == '<') {
            error(ParseError::UnexpectedCharacterInAttributeName);
            // These characters are errors but still part of the name: <a b"c> has an attribute
            // named b"c.
            append_input(name, p - 1, p);
          } else {
            append_lowercased(name, p - 1, p);
          }
        }
        break;
      }

      case State::AfterAttributeName: {  // tokenizer: "after attribute name" state
      l_after_attribute_name:
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        // The "before attribute name" state comes here only with '/', '>' or the end of the input,
        // so an '=' found below always follows a finished name.
        if (p == end) {
          error(ParseError::EofInTag);
          return emit_eof();
        }
        const char c = *p;
        if (c == '/') {
          ++p;
          state_ = State::SelfClosingStartTag;
          goto l_self_closing_start_tag;
        } else if (c == '=') {
          // Whitespace around '=' makes no difference. In "a = b" no new attribute has been
          // started since the name "a", so current_attribute() is still the one that receives the
          // value.
          ++p;
          state_ = State::BeforeAttributeValue;
          goto l_before_attribute_value;
        } else if (c == '>') {
          ++p;
          state_ = State::Data;
          return emit_tag();
        } else {
          start_attribute();
          state_ = State::AttributeName;
          goto l_attribute_name;
        }
        break;
      }

      case State::BeforeAttributeValue: {  // tokenizer: "before attribute value" state
      l_before_attribute_value:
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        // Stands in for the read at the end of the input, where *p must not be touched. As a real
        // NUL gives the same 0, the tests below check p as well; both cases end up in the unquoted
        // state, which tells them apart.
        const char c = p == end ? 0 : *p;
        if (p != end && c == '"') {
          ++p;
          state_ = State::AttributeValueDoubleQuoted;
          goto l_attribute_value_quoted;
        } else if (p != end && c == '\'') {
          ++p;
          state_ = State::AttributeValueSingleQuoted;
          goto l_attribute_value_quoted;
        } else if (p != end && c == '>') {
          ++p;
          // In <a b=> nothing is appended to the value, and the tag is still emitted with its
          // attribute.
          error(ParseError::MissingAttributeValue);
          state_ = State::Data;
          return emit_tag();
        } else {
          state_ = State::AttributeValueUnquoted;
          goto l_attribute_value_unquoted;
        }
        break;
      }

      case State::AttributeValueDoubleQuoted:    // tokenizer: "attribute value (double-quoted)" state
      case State::AttributeValueSingleQuoted: {  // tokenizer: "attribute value (single-quoted)" state
      l_attribute_value_quoted:
        // Depends on state_ being right even when the code arrives by goto. After a character
        // reference the machine re-enters here through return_state_ and goes on appending to the
        // same attribute's value.
        const bool double_quoted = state_ == State::AttributeValueDoubleQuoted;
        const char quote = double_quoted ? '"' : '\'';
        Piece& value = current_attribute().value;
        for (;;) {
          // The stops are template arguments and must be known at compile time, so each quote
          // needs its own call. The other quote is no stop and stays in the value, as does '>'.
          const char* stop = double_quoted ? scan_to<'"', '&', 0>(p, end) : scan_to<'\'', '&', 0>(p, end);
          append_input(value, p, stop);
          p = stop;
          if (p == end) {
            error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *p++;
          if (c == quote) {
            state_ = State::AfterAttributeValueQuoted;
            goto l_after_attribute_value_quoted;
          }
          if (c == '&') {
            // Has to come before state_ is overwritten two lines down, since it is what leads back
            // to the right kind of quote.
            return_state_ = state_;
            temp_begin_ = p - 1;
            state_ = State::CharacterReference;
            goto l_character_reference;
          }
          error(ParseError::UnexpectedNullCharacter);
          append_bytes(value, replacement_character);
        }
        break;
      }

      case State::AttributeValueUnquoted: {  // tokenizer: "attribute value (unquoted)" state
      l_attribute_value_unquoted:
        Piece& value = current_attribute().value;
        for (;;) {
          // Quotes, '<', '=' and '`' stop the scan only so that an error can be reported; they are
          // then added to the value like the rest. Whitespace, '&', '>' and NUL get their own
          // treatment.
          const char* stop = scan_class(p, end, unquoted_value_stops);
          append_input(value, p, stop);
          p = stop;
          if (p == end) {
            error(ParseError::EofInTag);
            return emit_eof();
          }
          const char c = *p++;
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::BeforeAttributeName;
            goto l_before_attribute_name;
          }
          if (c == '&') {
            return_state_ = State::AttributeValueUnquoted;
            temp_begin_ = p - 1;
            state_ = State::CharacterReference;
            goto l_character_reference;
          }
          if (c == '>') {
            state_ = State::Data;
            return emit_tag();
          }
          if (c == '\0') {
            error(ParseError::UnexpectedNullCharacter);
            append_bytes(value, replacement_character);
          } else {  // " ' < = `
            error(ParseError::UnexpectedCharacterInUnquotedAttributeValue);
            append_input(value, p - 1, p);
          }
        }
        break;
      }

      case State::AfterAttributeValueQuoted: {  // tokenizer: "after attribute value (quoted)" state
      l_after_attribute_value_quoted:
        if (p == end) {
          error(ParseError::EofInTag);
          return emit_eof();
        }
        const char c = *p;
        if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
          ++p;
          state_ = State::BeforeAttributeName;
          goto l_before_attribute_name;
        } else if (c == '/') {
          ++p;
          state_ = State::SelfClosingStartTag;
          goto l_self_closing_start_tag;
        } else if (c == '>') {
          ++p;
          state_ = State::Data;
          return emit_tag();
        } else {
          // The character is not consumed and begins the next attribute. So a="1"b="2" gives one
          // error and two attributes.
          error(ParseError::MissingWhitespaceBetweenAttributes);
          state_ = State::BeforeAttributeName;
        }
        break;
      }

      case State::SelfClosingStartTag:  // tokenizer: "self-closing start tag" state
      l_self_closing_start_tag:
        if (p == end) {
          error(ParseError::EofInTag);
          return emit_eof();
        }
        if (*p == '>') {
          ++p;
          // Must be set before the tag is emitted, as it is part of that tag.
          self_closing_ = true;
          state_ = State::Data;
          return emit_tag();
        }
        // A '/' that does not stand directly before '>' is skipped like whitespace: <a/b> reports
        // an error and then reads "b" as an attribute.
        error(ParseError::UnexpectedSolidusInTag);
        state_ = State::BeforeAttributeName;
        goto l_before_attribute_name;

      case State::BogusComment: {  // tokenizer: "bogus comment" state
        for (;;) {
          // The comment has been started by whichever state led here. Just '>' ends it, dashes
          // mean nothing, and running out of input is no error in this state.
          const char* stop = scan_to<'>', 0>(p, end);
          append_input(comment_, p, stop);
          p = stop;
          if (p == end) {
            state_ = State::Data;  // which then emits the end-of-file token
            return emit_current_comment();
          }
          if (*p++ == '>') {
            state_ = State::Data;
            return emit_current_comment();
          }
          error(ParseError::UnexpectedNullCharacter);
          append_bytes(comment_, replacement_character);
        }
      }

      case State::MarkupDeclarationOpen: {  // tokenizer: "markup declaration open" state
      l_markup_declaration_open:
        // The number of bytes left guards every look ahead below, so that a truncated "<!-" or
        // "<![CDA" is never compared past the end of the input.
        const auto left = static_cast<std::size_t>(end - p);
        if (left >= 2 && p[0] == '-' && p[1] == '-') {
          p += 2;
          start_comment();
          state_ = State::CommentStart;
          goto l_comment_start;
        } else if (ascii_case_insensitive_starts_with(p, end, "doctype")) {
          p += 7;
          state_ = State::Doctype;
        } else if (left >= 7 && std::memcmp(p, "[CDATA[", 7) == 0) {
          p += 7;
          // Set in both outcomes, before cdata_allowed_ is read. It records that the result
          // depended on that flag.
          cdata_consulted_ = true;
          if (cdata_allowed_) {
            state_ = State::CdataSection;
          } else {
            error(ParseError::CdataInHtmlContent);
            start_comment();
            // The marker was already stepped over, so it is fetched back as the start of the
            // comment. Where CDATA is not allowed, <![CDATA[x]]> becomes a comment with the data
            // "[CDATA[x]]".
            append_input(comment_, p - 7, p);
            state_ = State::BogusComment;
          }
        } else {
          error(ParseError::IncorrectlyOpenedComment);
          // Nothing after "<!" is consumed, so <!x> gives a comment holding "x".
          start_comment();
          state_ = State::BogusComment;
        }
        break;
      }

      case State::CommentStart:  // tokenizer: "comment start" state
      l_comment_start:
        if (p != end && *p == '-') {
          ++p;
          state_ = State::CommentStartDash;
        } else if (p != end && *p == '>') {
          ++p;
          // "<!-->" is a complete, empty comment. The dash state below accepts "<!--->" in the
          // same way; in both, the dashes stay out of the data.
          error(ParseError::AbruptClosingOfEmptyComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          state_ = State::Comment;
          goto l_comment;
        }
        break;

      case State::CommentStartDash:  // tokenizer: "comment start dash" state
        if (p == end) {
          error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*p == '-') {
          ++p;
          state_ = State::CommentEnd;
        } else if (*p == '>') {
          ++p;
          error(ParseError::AbruptClosingOfEmptyComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          // The dash was held back in case it belonged to the closing "-->". Now that it does not,
          // it is appended, given by both its place in the input and its text. The current
          // character is left for the comment state.
          append_literal(comment_, p - 1, "-");
          state_ = State::Comment;
        }
        break;

      case State::Comment: {  // tokenizer: "comment" state
      l_comment:
        for (;;) {
          // A '<' goes into the data at once, because it cannot be part of the end marker. A '-'
          // is held back until the following characters show whether the comment is closing.
          const char* stop = scan_to<'<', '-', 0>(p, end);
          append_input(comment_, p, stop);
          p = stop;
          if (p == end) {
            error(ParseError::EofInComment);
            state_ = State::Data;
            return emit_current_comment();
          }
          const char c = *p++;
          if (c == '<') {
            append_input(comment_, p - 1, p);
            state_ = State::CommentLessThanSign;
            break;
          }
          if (c == '-') {
            state_ = State::CommentEndDash;
            goto l_comment_end_dash;
          }
          error(ParseError::UnexpectedNullCharacter);
          append_bytes(comment_, replacement_character);
        }
        break;
      }

      case State::CommentLessThanSign:  // tokenizer: "comment less-than sign" state
        if (p != end && *p == '!') {
          ++p;
          append_input(comment_, p - 1, p);
          state_ = State::CommentLessThanSignBang;
        } else if (p != end && *p == '<') {
          ++p;
          // The state stays the same, so in "<<!--" it is the last '<' that counts. The states
          // from here on only serve to notice a "<!--" within the comment.
          append_input(comment_, p - 1, p);
        } else {
          state_ = State::Comment;
        }
        break;

      case State::CommentLessThanSignBang:  // tokenizer: "comment less-than sign bang" state
        if (p != end && *p == '-') {
          ++p;
          state_ = State::CommentLessThanSignBangDash;
        } else {
          state_ = State::Comment;
        }
        break;

      case State::CommentLessThanSignBangDash:  // tokenizer: "comment less-than sign bang dash" state
        if (p != end && *p == '-') {
          ++p;
          state_ = State::CommentLessThanSignBangDashDash;
        } else {
          // The one dash after "<!" is still held back, and the character after it is not
          // consumed. In "<!-x" the "comment end dash" state therefore finds its dash just before
          // p and adds it to the data.
          state_ = State::CommentEndDash;
        }
        break;

      case State::CommentLessThanSignBangDashDash:  // tokenizer: "comment less-than sign bang dash dash" state
        // A '>' here closes the comment in the normal way, so "<!-->" inside a comment is not an
        // error; neither is the end of the input at this point, which the next state reports in
        // its own way.
        if (p != end && *p != '>') error(ParseError::NestedComment);
        state_ = State::CommentEnd;
        goto l_comment_end;

      case State::CommentEndDash:  // tokenizer: "comment end dash" state
      l_comment_end_dash:
        // On entry exactly one dash, the byte before p, has been read but is not in the data. If
        // the input ends here, it is left out.
        if (p == end) {
          error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*p == '-') {
          ++p;
          state_ = State::CommentEnd;
          goto l_comment_end;
        } else {
          append_literal(comment_, p - 1, "-");
          state_ = State::Comment;
          goto l_comment;
        }
        break;

      case State::CommentEnd: {  // tokenizer: "comment end" state
      l_comment_end:
        // On entry the two bytes before p are "--" and neither is in the data. Each branch either
        // drops them, adds them, or passes them on to a state that knows about them.
        if (p == end) {
          error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        const char c = *p;
        if (c == '>') {
          ++p;
          state_ = State::Data;
          return emit_current_comment();
        }
        if (c == '!') {
          ++p;
          state_ = State::CommentEndBang;
        } else if (c == '-') {
          // Traced for "a--->": at the third dash one dash is added, giving "a-", and the last two
          // remain held back. The '>' then closes the comment, and the data stays "a-".
          ++p;
          // The dash that goes into the data is the first of the three, which keeps the
          // data one slice when it ends in dashes.
          append_literal(comment_, p - 3, "-");
        } else {
          append_literal(comment_, p - 2, "--");
          state_ = State::Comment;
        }
        break;
      }

      case State::CommentEndBang:  // tokenizer: "comment end bang" state
        // Three characters, "--!", are held back on entry. They are dropped if the comment ends
        // here, be it by '>' or by the end of the input.
        if (p == end) {
          error(ParseError::EofInComment);
          state_ = State::Data;
          return emit_current_comment();
        }
        if (*p == '-') {
          ++p;
          // p has just passed a new dash, so "--!" begins four bytes back. The new dash is not
          // added: it is the one held back for the "comment end dash" state.
          append_literal(comment_, p - 4, "--!");
          state_ = State::CommentEndDash;
        } else if (*p == '>') {
          ++p;
          error(ParseError::IncorrectlyClosedComment);
          state_ = State::Data;
          return emit_current_comment();
        } else {
          append_literal(comment_, p - 3, "--!");
          state_ = State::Comment;
        }
        break;

      case State::Doctype:  // tokenizer: "DOCTYPE" state
        if (p == end) {
          error(ParseError::EofInDoctype);
          // Needed because the token is otherwise started in the next state, which this path does
          // not reach.
          start_doctype();
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (is_tokenizer_whitespace(static_cast<unsigned char>(*p))) {
          ++p;
        } else if (*p != '>') {
          // Only an error: <!DOCTYPEhtml> still gets the name "html". For a '>' nothing is
          // reported here, as the next state reports the missing name.
          error(ParseError::MissingWhitespaceBeforeDoctypeName);
        }
        state_ = State::BeforeDoctypeName;
        break;

      case State::BeforeDoctypeName: {  // tokenizer: "before DOCTYPE name" state
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        // Started before the checks below, so that each of them has a token on which to set
        // force-quirks and which it can emit.
        start_doctype();
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*p == '>') {
          ++p;
          error(ParseError::MissingDoctypeName);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        // Recorded separately from the text of the name, before any of it is read. No character is
        // consumed.
        has_doctype_name_ = true;
        state_ = State::DoctypeName;  // which takes this character as the first of the name
        break;
      }

      case State::DoctypeName: {  // tokenizer: "DOCTYPE name" state
        for (;;) {
          // Works like the tag name: lower-case runs are slices, capitals are lowercased one by
          // one. "HTML" therefore ends up as "html".
          const char* stop = scan_name<'>'>(p, end, doctype_name_stops);
          append_input(doctype_name_, p, stop);
          p = stop;
          if (p == end) {
            error(ParseError::EofInDoctype);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          const char c = *p++;
          if (c == '>') {
            state_ = State::Data;
            return emit_current_doctype();
          }
          if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
            state_ = State::AfterDoctypeName;
            // Leaves only the loop; the break after it leaves the switch. The whitespace character
            // has been consumed.
            break;
          }
          if (c == '\0') {
            error(ParseError::UnexpectedNullCharacter);
            append_bytes(doctype_name_, replacement_character);
          } else {
            append_lowercased(doctype_name_, p - 1, p);
          }
        }
        break;
      }

      case State::AfterDoctypeName: {  // tokenizer: "after DOCTYPE name" state
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*p == '>') {
          ++p;
          state_ = State::Data;
          return emit_current_doctype();
        }
        // The comparison ignores case, and nothing is required after the keyword: the next state
        // copes with a quote that follows directly.
        if (ascii_case_insensitive_starts_with(p, end, "public")) {
          p += 6;
          state_ = State::AfterDoctypePublicKeyword;
        } else if (ascii_case_insensitive_starts_with(p, end, "system")) {
          p += 6;
          state_ = State::AfterDoctypeSystemKeyword;
        } else {
          error(ParseError::InvalidCharacterSequenceAfterDoctypeName);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::AfterDoctypePublicKeyword:    // tokenizer: "after DOCTYPE public keyword" state
      case State::AfterDoctypeSystemKeyword: {  // tokenizer: "after DOCTYPE system keyword" state
        // Both keywords share one body. The flag is taken before state_ changes and then picks the
        // matching errors, members and next states.
        const bool is_public = state_ == State::AfterDoctypePublicKeyword;
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *p;
        if (is_tokenizer_whitespace(static_cast<unsigned char>(c))) {
          ++p;
          state_ = is_public ? State::BeforeDoctypePublicIdentifier : State::BeforeDoctypeSystemIdentifier;
        } else if (c == '"' || c == '\'') {
          error(is_public ? ParseError::MissingWhitespaceAfterDoctypePublicKeyword
                          : ParseError::MissingWhitespaceAfterDoctypeSystemKeyword);
          ++p;
          if (is_public) {
            // Set at the opening quote, so an empty identifier ("") can be told from one that is
            // absent.
            has_public_id_ = true;
            state_ = c == '"' ? State::DoctypePublicIdentifierDoubleQuoted : State::DoctypePublicIdentifierSingleQuoted;
          } else {
            has_system_id_ = true;
            state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
          }
        } else if (c == '>') {
          ++p;
          error(is_public ? ParseError::MissingDoctypePublicIdentifier : ParseError::MissingDoctypeSystemIdentifier);
          // A keyword without an identifier still gives a DOCTYPE token, but with force-quirks
          // set. The same holds for a missing quote, after which the rest up to '>' is skipped.
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        } else {
          error(is_public ? ParseError::MissingQuoteBeforeDoctypePublicIdentifier
                          : ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::BeforeDoctypePublicIdentifier:    // tokenizer: "before DOCTYPE public identifier" state
      case State::BeforeDoctypeSystemIdentifier: {  // tokenizer: "before DOCTYPE system identifier" state
        const bool is_public = state_ == State::BeforeDoctypePublicIdentifier;
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *p;
        if (c == '"' || c == '\'') {
          ++p;
          if (is_public) {
            has_public_id_ = true;
            state_ = c == '"' ? State::DoctypePublicIdentifierDoubleQuoted : State::DoctypePublicIdentifierSingleQuoted;
          } else {
            has_system_id_ = true;
            state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
          }
        } else if (c == '>') {
          ++p;
          error(is_public ? ParseError::MissingDoctypePublicIdentifier : ParseError::MissingDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        } else {
          error(is_public ? ParseError::MissingQuoteBeforeDoctypePublicIdentifier
                          : ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::DoctypePublicIdentifierDoubleQuoted:  // tokenizer: "DOCTYPE public identifier (double-quoted)" state
      case State::DoctypePublicIdentifierSingleQuoted:  // tokenizer: "DOCTYPE public identifier (single-quoted)" state
      case State::DoctypeSystemIdentifierDoubleQuoted:  // tokenizer: "DOCTYPE system identifier (double-quoted)" state
      case State::
          DoctypeSystemIdentifierSingleQuoted: {  // tokenizer: "DOCTYPE system identifier (single-quoted)" state
        const bool is_public = state_ == State::DoctypePublicIdentifierDoubleQuoted ||
                               state_ == State::DoctypePublicIdentifierSingleQuoted;
        // Four states come down to two independent questions: which identifier is filled and which
        // quote closes it. Both are answered before the loop, while state_ still holds the entry
        // state.
        const bool double_quoted = state_ == State::DoctypePublicIdentifierDoubleQuoted ||
                                   state_ == State::DoctypeSystemIdentifierDoubleQuoted;
        Piece& id = is_public ? public_id_ : system_id_;
        for (;;) {
          // '>' stops the scan even inside the quotes. An identifier whose closing quote is
          // missing thus ends with the DOCTYPE and does not swallow the page after it.
          const char* stop = double_quoted ? scan_to<'"', '>', 0>(p, end) : scan_to<'\'', '>', 0>(p, end);
          append_input(id, p, stop);
          p = stop;
          if (p == end) {
            error(ParseError::EofInDoctype);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          const char c = *p++;
          if (c == '\0') {
            error(ParseError::UnexpectedNullCharacter);
            append_bytes(id, replacement_character);
            continue;
          }
          if (c == '>') {
            error(is_public ? ParseError::AbruptDoctypePublicIdentifier : ParseError::AbruptDoctypeSystemIdentifier);
            force_quirks_ = true;
            state_ = State::Data;
            return emit_current_doctype();
          }
          // Only the closing quote gets this far, as NUL and '>' were dealt with above. It has
          // been consumed and is not part of the identifier.
          state_ = is_public ? State::AfterDoctypePublicIdentifier : State::AfterDoctypeSystemIdentifier;
          break;
        }
        break;
      }

      case State::AfterDoctypePublicIdentifier:  // tokenizer: "after DOCTYPE public identifier" state
      case State::
          BetweenDoctypePublicAndSystemIdentifiers: {  // tokenizer: "between DOCTYPE public and system identifiers" state
        // Remembers whether whitespace has been seen since the public identifier. With it, a
        // following quote is fine; without it, as in "a""b", the quote is an error but the system
        // identifier is still read.
        const bool after = state_ == State::AfterDoctypePublicIdentifier;
        if (after) {
          if (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) {
            ++p;
            state_ = State::BetweenDoctypePublicAndSystemIdentifiers;
            break;
          }
        } else {
          while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        }
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        const char c = *p;
        if (c == '>') {
          ++p;
          // A public identifier without a system identifier is accepted here, with no error and no
          // change to force-quirks.
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (c == '"' || c == '\'') {
          ++p;
          if (after) error(ParseError::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers);
          has_system_id_ = true;
          state_ = c == '"' ? State::DoctypeSystemIdentifierDoubleQuoted : State::DoctypeSystemIdentifierSingleQuoted;
        } else {
          error(ParseError::MissingQuoteBeforeDoctypeSystemIdentifier);
          force_quirks_ = true;
          state_ = State::BogusDoctype;
        }
        break;
      }

      case State::AfterDoctypeSystemIdentifier:  // tokenizer: "after DOCTYPE system identifier" state
        while (p != end && is_tokenizer_whitespace(static_cast<unsigned char>(*p))) ++p;
        if (p == end) {
          error(ParseError::EofInDoctype);
          force_quirks_ = true;
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*p == '>') {
          ++p;
          state_ = State::Data;
          return emit_current_doctype();
        }
        error(ParseError::UnexpectedCharacterAfterDoctypeSystemIdentifier);
        state_ = State::BogusDoctype;  // force-quirks stays as it is
        break;

      case State::BogusDoctype: {  // tokenizer: "bogus DOCTYPE" state
        const char* stop = scan_to<'>', 0>(p, end);
        // What is skipped here is not kept anywhere; the token goes out with what it had when this
        // state was entered. Reaching the end of the input adds no error.
        p = stop;
        if (p == end) {
          state_ = State::Data;
          return emit_current_doctype();
        }
        if (*p++ == '>') {
          state_ = State::Data;
          return emit_current_doctype();
        }
        error(ParseError::UnexpectedNullCharacter);  // and the NUL is ignored
        break;
      }

      case State::CdataSection: {  // tokenizer: "CDATA section" state
        const char* const stop_at = text_end();
        // Only ']' matters. Markup, '&' and even NUL pass through as text unchanged.
        const char* stop = scan_to<']'>(p, stop_at);
        emit_text(p, stop);
        p = stop;
        if (p == stop_at) {
          if (p != end) return suspend();
          error(ParseError::EofInCdata);
          return emit_eof();
        }
        ++p;
        state_ = State::CdataSectionBracket;
        break;
      }

      case State::CdataSectionBracket:  // tokenizer: "CDATA section bracket" state
        if (p != end && *p == ']') {
          ++p;
          state_ = State::CdataSectionEnd;
        } else {
          // The bracket was held back as a possible start of "]]>". The character after it is not
          // consumed.
          emit_text(p - 1, p);
          state_ = State::CdataSection;
        }
        break;

      case State::CdataSectionEnd:  // tokenizer: "CDATA section end" state
        if (p != end && *p == ']') {
          ++p;
          // For "x]]]>" the third bracket lands here: the first one goes out as text, the state
          // stays as it is, and the '>' then closes the section with the text "x]".
          emit_text(p - 3, p - 2);  // the first of three brackets; the last two may still close
        } else if (p != end && *p == '>') {
          ++p;
          state_ = State::Data;
        } else {
          // Both brackets were only text. At the end of the input this path is taken as well, and
          // the CDATA state then reports the error.
          emit_text(p - 2, p);
          state_ = State::CdataSection;
        }
        break;

      case State::CharacterReference:  // tokenizer: "character reference" state
      l_character_reference:
        if (p != end && is_ascii_alphanumeric(static_cast<unsigned char>(*p))) {
          state_ = State::NamedCharacterReference;
          goto l_named_character_reference;
        } else if (p != end && *p == '#') {
          ++p;
          state_ = State::NumericCharacterReference;
        } else {
          // A bare '&', as in "a & b", is put back without an error. flush_input is used and not
          // emit_text because the reference may stand in an attribute value as well as in text.
          flush_input(temp_begin_, p);
          state_ = return_state_;
        }
        break;

      case State::NamedCharacterReference:  // tokenizer: "named character reference" state
      l_named_character_reference:
        // The method works on pos_ and moves it past what it matched, so the position is handed
        // over and taken back. It also sets the next state itself.
        pos_ = p;
        named_character_reference();
        p = pos_;
        break;

      case State::AmbiguousAmpersand: {  // tokenizer: "ambiguous ampersand" state
        const char* stop = p;
        while (stop != end && is_ascii_alphanumeric(static_cast<unsigned char>(*stop))) ++stop;
        // The '&' was already put back when no name matched, so only the letters and digits follow
        // here.
        flush_input(p, stop);
        p = stop;
        // Only a ';' makes this an error: "&foo;" is reported, "&foo " is not. The ';' is not
        // consumed and is read as an ordinary character by the return state.
        if (p != end && *p == ';') error(ParseError::UnknownNamedCharacterReference);
        state_ = return_state_;
        break;
      }

      case State::NumericCharacterReference:  // tokenizer: "numeric character reference" state
        // Cleared for each reference, since the digit state builds on the value it finds.
        char_ref_code_ = 0;
        if (p != end && (*p == 'x' || *p == 'X')) {
          ++p;
          state_ = State::HexadecimalCharacterReferenceStart;
        } else {
          state_ = State::DecimalCharacterReferenceStart;
        }
        break;

      case State::HexadecimalCharacterReferenceStart:  // tokenizer: "hexadecimal character reference start" state
      case State::DecimalCharacterReferenceStart: {    // tokenizer: "decimal character reference start" state
        const bool hex = state_ == State::HexadecimalCharacterReferenceStart;
        const bool digit = p != end && (hex ? is_ascii_hex_digit(static_cast<unsigned char>(*p))
                                            : is_ascii_digit(static_cast<unsigned char>(*p)));
        // The digit is only checked, not consumed, so that the next state can count it. This also
        // assures that state of at least one digit.
        if (digit) {
          state_ = hex ? State::HexadecimalCharacterReference : State::DecimalCharacterReference;
        } else {
          error(ParseError::AbsenceOfDigitsInNumericCharacterReference);
          // Puts back everything from the '&' on, including an 'x' already taken. "&#x;" thus
          // gives "&#x", and the ';' follows as an ordinary character.
          flush_input(temp_begin_, p);
          state_ = return_state_;
        }
        break;
      }

      case State::HexadecimalCharacterReference:  // tokenizer: "hexadecimal character reference" state
      case State::DecimalCharacterReference: {    // tokenizer: "decimal character reference" state
        const bool hex = state_ == State::HexadecimalCharacterReference;
        // Past 0x10FFFF the value only has to stay out of range, so it saturates there
        // and long digit strings cannot overflow.
        for (; p != end; ++p) {
          const auto c = static_cast<unsigned char>(*p);
          std::uint32_t d;
          if (is_ascii_digit(c)) {
            d = c - '0';
          } else if (hex && is_ascii_hex_digit(c)) {
            // Setting bit 0x20 turns a capital into its small letter, so both cases share one
            // formula: 'F' becomes 'f', which is 5 past 'a', and 5 + 10 is 15.
            d = (c | 0x20) - 'a' + 10;
          } else {
            break;
          }
          // "&#x41;" gives 4, then 4 * 16 + 1 = 65, the letter A. From the saturated value the
          // largest step is 0x110000 * 16 + 15, which fits easily in 32 bits and is then brought
          // back down.
          char_ref_code_ = char_ref_code_ * (hex ? 16 : 10) + d;
          if (char_ref_code_ > 0x10FFFF) char_ref_code_ = 0x110000;
        }
        if (p != end && *p == ';') {
          ++p;
        } else {
          // The reference still counts: "&#65x" gives the letter A, then "x" as ordinary input.
          error(ParseError::MissingSemicolonAfterCharacterReference);
        }
        state_ = State::NumericCharacterReferenceEnd;
        break;
      }

      case State::NumericCharacterReferenceEnd: {  // tokenizer: "numeric character reference end" state
        char32_t c = char_ref_code_;
        // Zero, values out of range and surrogates all become U+FFFD. The groups after them report
        // an error but keep their character, apart from the remapped range at the end.
        if (c == 0) {
          error(ParseError::NullCharacterReference);
          c = 0xFFFD;
        } else if (c > 0x10FFFF) {
          error(ParseError::CharacterReferenceOutsideUnicodeRange);
          c = 0xFFFD;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
          error(ParseError::SurrogateCharacterReference);
          c = 0xFFFD;
        } else if (is_noncharacter(c)) {
          // Reported but not replaced: "&#xFFFF;" still yields U+FFFF.
          error(ParseError::NoncharacterCharacterReference);
        } else if (c == 0x0D || ((c < 0x20 || (c >= 0x7F && c <= 0x9F)) &&
                                 !is_tokenizer_whitespace(static_cast<unsigned char>(c)))) {
          error(ParseError::ControlCharacterReference);
          // For example "&#128;" is 0x80, index 0 in the table, and comes out as 0x20AC, the euro
          // sign. Values with no replacement, such as 0x81, map to themselves, and 0x7F lies
          // outside the table and stays as it is.
          if (c >= 0x80 && c <= 0x9F) c = c1_replacements[c - 0x80];
        }
        flush_code_point(c);
        state_ = return_state_;
        break;
      }
    }
  }
}

// Called with pos_ just after the '&' and temp_begin_ on it. It leaves pos_ after whatever it has
// dealt with and sets the next state on each path.
void Tokenizer::named_character_reference() {
  const NamedReferenceMatch match = match_named_reference(pos_, end_);
  if (!match.reference) {
    // pos_ has not moved, so this slice is the '&' alone. The characters after it are left to the
    // "ambiguous ampersand" state, which also decides whether there is an error.
    flush_input(temp_begin_, pos_);  // the '&'
    state_ = State::AmbiguousAmpersand;
    return;
  }
  const char* after = pos_ + match.length;
  // The names in the table carry their semicolon where they have one, so the last character of the
  // matched name tells whether the input had it.
  const bool semicolon = match.reference->name.back() == ';';
  // Moved before anything else happens, because parse errors are placed by pos_ and the flush
  // below must take in the whole name.
  pos_ = after;
  // Historical rule: in an attribute, "&amp=" and "&ampx" stay as written.
  if (charref_in_attribute() && !semicolon && after != end_ &&
      (*after == '=' || is_ascii_alphanumeric(static_cast<unsigned char>(*after)))) {
    // Puts back "&amp" exactly as written and with no error; the character after it is read by the
    // attribute value state. A name with its semicolon does not come this way and is always
    // decoded.
    flush_input(temp_begin_, pos_);
    state_ = return_state_;
    return;
  }
  if (!semicolon) parse_error(ParseError::MissingSemicolonAfterCharacterReference);
  // A reference stands for one or two code points. A zero in the second place means there is just
  // one, so it must not be flushed as a character.
  flush_code_point(match.reference->code_points[0]);
  if (match.reference->code_points[1] != 0) flush_code_point(match.reference->code_points[1]);
  state_ = return_state_;
}

}  // namespace html
