// tokenizer.h: the WHATWG HTML tokenizer. Pull-driven: the tree builder calls next()
// for each token and, between calls, switches the state (RCDATA, RAWTEXT, script data,
// PLAINTEXT), sets the last start tag name and says whether the adjusted current node is
// in the HTML namespace (which decides what `<![CDATA[` means).
//
// Input is UTF-8 (any byte sequence is accepted and never read past). CR and CR LF become
// LF before tokenizing; a byte-order mark at the start is dropped when asked. Tokens are
// slices into the input or into reusable buffers: no heap allocation per token once the
// buffers have grown. Every state runs in time linear in its input.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "html/atoms.h"
#include "html/parse_error.h"
#include "html/token.h"

namespace html {

class Tokenizer {
 public:
  // Every state of the tokenization chapter, in the standard's order.
  enum class State : std::uint8_t {
    Data,
    Rcdata,
    Rawtext,
    ScriptData,
    Plaintext,
    TagOpen,
    EndTagOpen,
    TagName,
    RcdataLessThanSign,
    RcdataEndTagOpen,
    RcdataEndTagName,
    RawtextLessThanSign,
    RawtextEndTagOpen,
    RawtextEndTagName,
    ScriptDataLessThanSign,
    ScriptDataEndTagOpen,
    ScriptDataEndTagName,
    ScriptDataEscapeStart,
    ScriptDataEscapeStartDash,
    ScriptDataEscaped,
    ScriptDataEscapedDash,
    ScriptDataEscapedDashDash,
    ScriptDataEscapedLessThanSign,
    ScriptDataEscapedEndTagOpen,
    ScriptDataEscapedEndTagName,
    ScriptDataDoubleEscapeStart,
    ScriptDataDoubleEscaped,
    ScriptDataDoubleEscapedDash,
    ScriptDataDoubleEscapedDashDash,
    ScriptDataDoubleEscapedLessThanSign,
    ScriptDataDoubleEscapeEnd,
    BeforeAttributeName,
    AttributeName,
    AfterAttributeName,
    BeforeAttributeValue,
    AttributeValueDoubleQuoted,
    AttributeValueSingleQuoted,
    AttributeValueUnquoted,
    AfterAttributeValueQuoted,
    SelfClosingStartTag,
    BogusComment,
    MarkupDeclarationOpen,
    CommentStart,
    CommentStartDash,
    Comment,
    CommentLessThanSign,
    CommentLessThanSignBang,
    CommentLessThanSignBangDash,
    CommentLessThanSignBangDashDash,
    CommentEndDash,
    CommentEnd,
    CommentEndBang,
    Doctype,
    BeforeDoctypeName,
    DoctypeName,
    AfterDoctypeName,
    AfterDoctypePublicKeyword,
    BeforeDoctypePublicIdentifier,
    DoctypePublicIdentifierDoubleQuoted,
    DoctypePublicIdentifierSingleQuoted,
    AfterDoctypePublicIdentifier,
    BetweenDoctypePublicAndSystemIdentifiers,
    AfterDoctypeSystemKeyword,
    BeforeDoctypeSystemIdentifier,
    DoctypeSystemIdentifierDoubleQuoted,
    DoctypeSystemIdentifierSingleQuoted,
    AfterDoctypeSystemIdentifier,
    BogusDoctype,
    CdataSection,
    CdataSectionBracket,
    CdataSectionEnd,
    CharacterReference,
    NamedCharacterReference,
    AmbiguousAmpersand,
    NumericCharacterReference,
    HexadecimalCharacterReferenceStart,
    DecimalCharacterReferenceStart,
    HexadecimalCharacterReference,
    DecimalCharacterReference,
    NumericCharacterReferenceEnd,
  };

  struct Options {
    bool discard_bom = true;
    ParseErrorCallback on_error = nullptr;
    void* error_context = nullptr;
    // The input holds no CR (its newlines were normalised before): no scan, no copy.
    bool newlines_normalized = false;
  };

  // The input as the state machine reads it: a leading BOM dropped (with `discard_bom`),
  // CR LF and lone CR as LF (unless `newlines_normalized`). A view of `input` itself when
  // nothing changes, else of the normalised copy in `buffer`.
  [[nodiscard]] static std::string_view preprocess(std::string_view input, const Options& options, std::string& buffer);

  // The input must outlive the tokenizer (it is copied only when it holds a CR).
  explicit Tokenizer(std::string_view input);
  Tokenizer(std::string_view input, Options options);

  Tokenizer(const Tokenizer&) = delete;
  Tokenizer& operator=(const Tokenizer&) = delete;
  ~Tokenizer();

  // The next token; its views stay valid until the next call. EndOfFile repeats.
  // The caller may trim or rename the token in place rather than copy it (a copy right
  // after the field-by-field fill stalls on store forwarding): kind, name, atom,
  // self_closing, attributes and data are set afresh on every call, the DOCTYPE fields
  // whenever a DOCTYPE is handed out.
  Token& next();

  // Used by the tree builder after <title>, <textarea>, <style>, <script>, <plaintext>...
  // Meant for the states a tree builder selects between tokens (data, RCDATA, RAWTEXT,
  // script data, PLAINTEXT; CDATA section for tests). Any other state, which would resume
  // in the middle of a token that was never started, is taken as the data state.
  void switch_to(State state) noexcept {
    const bool between_tokens = state == State::Data || state == State::Rcdata || state == State::Rawtext ||
                                state == State::ScriptData || state == State::Plaintext || state == State::CdataSection;
    state_ = between_tokens ? state : State::Data;
  }
  [[nodiscard]] State state() const noexcept { return state_; }

  // For the "appropriate end tag token" test (also the fragment context's name).
  void set_last_start_tag(std::string_view lowercase_name);

  // The tree builder keeps this current before each next(); `<![CDATA[` opens a CDATA
  // section only when there is an adjusted current node outside the HTML namespace.
  void set_adjusted_current_node_in_html_namespace(bool yes) noexcept { cdata_allowed_ = !yes; }

  // Bytes of the input the state machine has gone past. Between tokens, a tokenizer
  // made over the rest of the input, in the same state, goes on exactly as this one.
  [[nodiscard]] std::size_t consumed() const noexcept { return static_cast<std::size_t>(pos_ - begin_); }
  // Whether the last next() that ran the state machine read the CDATA flag above (at a
  // "<![CDATA["), and clears the mark.
  [[nodiscard]] bool take_cdata_consulted() noexcept { return std::exchange(cdata_consulted_, false); }

  // ---- input that arrives in pieces (parser/stream_parser.h) ----------------------------
  // A place between tokens to go on from: the state the tree builder left, and the last
  // start tag (for "appropriate end tag"). Together with consumed() it is all the
  // tokenizer carries from one token to the next.
  struct Resume {
    State state = State::Data;
    Atom last_start_atom = Atom::Unknown;
    std::string last_start_tag;  // only for names without an atom
  };
  // Whether the last token handed out left nothing half-made (no token pending): the
  // place after it is one to go on from.
  [[nodiscard]] bool between_tokens() const noexcept { return pending_ == Pending::None; }
  void save_resume(Resume& into) const {
    into.state = state_;
    into.last_start_atom = last_start_atom_;
    if (last_start_atom_ == Atom::Unknown) into.last_start_tag = last_start_tag_;
  }
  // Starts again at `at` over `input`, the text from that place on (BOM gone, newlines
  // normalised). With `more`, more text follows: the end of `input` is not the end of the
  // file. A token that reaches that end may still change (a tag cut short, "&am" before
  // "p;"), so the caller keeps it for the next round: every token whose making looked at
  // the end leaves consumed() at the end (the states only look ahead over bytes they then
  // consume, or hit the end of file). Long text is not kept whole: a text state entered
  // more than `lookahead_margin` bytes before the end scans only up to that margin and
  // stops there with its text (suspended() turns true, EndOfFile is handed out), which
  // is a place to go on from like any token boundary. Parse errors are not reported in
  // this mode (a token tried twice would report twice).
  void restart(std::string_view input, const Resume& at, bool more);
  [[nodiscard]] bool suspended() const noexcept { return suspended_; }
  // More than any lookahead of the states: a named reference's longest name and the
  // character after it, "DOCTYPE", "[CDATA[".
  static constexpr std::size_t lookahead_margin = 64;

 private:
  // A piece of token text: a slice of the input, or of buf_ once it had to be rewritten
  // (lowercased, NUL replaced, character reference decoded). Offsets, not pointers, so
  // buf_ may grow while a token is built.
  struct Piece {
    std::size_t begin = 0;
    std::size_t size = 0;
    bool buffered = false;
  };
  struct SetSlot {
    std::uint32_t stamp = 0;
    std::uint32_t index = 0;
  };
  struct PendingAttribute {
    Piece name;
    Piece value;
    bool dropped = false;  // a duplicate: parsed, then left out
  };
  enum class Pending : std::uint8_t { None, Tag, Comment, Doctype, EndOfFile, Suspended };

  void run();  // runs the state machine until a non-character token (or EOF) is pending
  Token& deliver_pending();

  // Text runs (character tokens), coalesced until a non-character token or EOF.
  void emit_text(const char* from, const char* to) {
    if (from == to) return;
    if (!text_buffered_ && (text_end_ == from || text_begin_ == text_end_)) {  // the run goes on
      if (text_begin_ == text_end_) text_begin_ = from;
      text_end_ = to;
      return;
    }
    emit_text_slow(from, to);
  }
  void emit_text_slow(const char* from, const char* to);
  void emit_text_buffered(std::string_view text);
  void emit_code_point(char32_t c);
  void emit_replacement_character();

  // Pieces of the token being built.
  [[nodiscard]] std::string_view view(const Piece& piece) const noexcept {
    return {(piece.buffered ? buf_.data() : begin_) + piece.begin, piece.size};
  }
  void append_input(Piece& piece, const char* from, const char* to) {
    if (from == to) return;
    if (!piece.buffered) {
      if (piece.size == 0) {
        piece.begin = static_cast<std::size_t>(from - begin_);
        piece.size = static_cast<std::size_t>(to - from);
        return;
      }
      if (begin_ + piece.begin + piece.size == from) {
        piece.size += static_cast<std::size_t>(to - from);
        return;
      }
    }
    append_input_slow(piece, from, to);
  }
  void append_input_slow(Piece& piece, const char* from, const char* to);
  void append_bytes(Piece& piece, std::string_view bytes);
  void append_lowercased(Piece& piece, const char* from, const char* to);
  void append_code_point(Piece& piece, char32_t c);
  void append_literal(Piece& piece, const char* at, std::string_view text);
  void to_buffer(Piece& piece);

  void start_tag(bool end_tag) {
    buf_.clear();
    tag_name_ = {};
    end_tag_ = end_tag;
    self_closing_ = false;
    attribute_count_ = 0;
    attribute_set_live_ = false;
  }
  // The attribute list keeps its elements between tags; only the count restarts, which
  // spares a branchy clear() per tag.
  void start_attribute() {
    if (attribute_count_ == attributes_.size()) attributes_.emplace_back();
    else attributes_[attribute_count_] = {};
    ++attribute_count_;
  }
  [[nodiscard]] PendingAttribute& current_attribute() noexcept { return attributes_[attribute_count_ - 1]; }
  void finish_attribute_name() {
    if (attribute_count_ == 1) return;  // nothing to repeat
    if (attribute_name_seen(view(current_attribute().name))) {
      parse_error(ParseError::DuplicateAttribute);
      current_attribute().dropped = true;
    }
  }
  [[nodiscard]] bool attribute_name_seen(std::string_view name);
  void start_comment();
  void start_doctype();
  [[nodiscard]] bool end_tag_name_state(State fallback);
  void emit_current_tag() {
    if (end_tag_ && (self_closing_ || attribute_count_ != 0)) report_end_tag_errors();
    tag_atom_ = lookup_atom(view(tag_name_));
    if (!end_tag_) {
      last_start_atom_ = tag_atom_;
      if (tag_atom_ == Atom::Unknown) last_start_tag_.assign(view(tag_name_));
    }
    pending_ = Pending::Tag;
  }
  void report_end_tag_errors();
  void emit_current_comment();
  void emit_current_doctype();
  void emit_eof();
  void suspend() { pending_ = Pending::Suspended; }
  [[nodiscard]] bool is_appropriate_end_tag() const noexcept;

  // Character references.
  void named_character_reference();
  void flush_code_point(char32_t c);
  void flush_input(const char* from, const char* to);
  [[nodiscard]] bool charref_in_attribute() const noexcept;

  void parse_error(ParseError error) {
    if (!options_.on_error) return;
    if (next_stream_error_ < stream_errors_.size()) report_stream_errors();
    options_.on_error(options_.error_context, error);
  }
  // Errors about the input itself (controls, noncharacters, surrogates) are found in
  // one pass up front, only when someone listens, and reported once the tokenizer has
  // consumed their character, so they interleave with the others in input order.
  struct StreamError {
    std::size_t offset;
    ParseError error;
  };
  void find_stream_errors();
  void report_stream_errors();

  // The buffers that outlive a parse, kept per thread (html/thread_spare.h).
  auto spares() {
    return std::tie(normalized_, last_start_tag_, text_buf_, buf_, attributes_, attribute_set_, stream_errors_,
                    token_attributes_);
  }

  Options options_;
  std::string normalized_;  // the input with newlines normalised, when it held a CR
  const char* begin_ = nullptr;
  const char* pos_ = nullptr;
  const char* end_ = nullptr;
  // Where text states stop scanning when more input follows (restart); end_ otherwise.
  const char* text_limit_ = nullptr;
  bool suspended_ = false;

  State state_ = State::Data;
  State return_state_ = State::Data;
  bool cdata_allowed_ = false;
  bool cdata_consulted_ = false;
  // The last start tag's name: its atom, or the text for names without one.
  Atom last_start_atom_ = Atom::Unknown;
  std::string last_start_tag_;

  // Text run awaiting emission.
  const char* text_begin_ = nullptr;
  const char* text_end_ = nullptr;
  bool text_buffered_ = false;
  std::string text_buf_;

  // Token under construction.
  std::string buf_;
  Piece tag_name_;
  Atom tag_atom_ = Atom::Unknown;
  bool end_tag_ = false;
  bool self_closing_ = false;
  std::vector<PendingAttribute> attributes_;  // the first attribute_count_ belong to the tag
  std::size_t attribute_count_ = 0;
  // Attribute names of the current tag, hashed once the tag has many attributes, so that
  // duplicate detection stays linear. Slots of older tags are told apart by their stamp.
  std::vector<SetSlot> attribute_set_;
  std::uint32_t attribute_set_stamp_ = 0;
  bool attribute_set_live_ = false;
  std::size_t attribute_set_used_ = 0;
  Piece comment_;
  Piece doctype_name_, public_id_, system_id_;
  bool has_doctype_name_ = false, has_public_id_ = false, has_system_id_ = false, force_quirks_ = false;

  // Temporary buffer, as far as states need it: where it starts in the input (end tag
  // names, character references) and the lowercased text for "script" comparisons.
  const char* temp_begin_ = nullptr;
  char script_buf_[8] = {};
  std::uint8_t script_len_ = 0;
  std::uint32_t char_ref_code_ = 0;

  std::vector<StreamError> stream_errors_;
  std::size_t next_stream_error_ = 0;

  Pending pending_ = Pending::None;
  bool finished_ = false;  // EndOfFile was handed out
  Token token_;
  bool doctype_fields_set_ = false;  // token_ still holds a DOCTYPE's fields
  std::vector<TokenAttribute> token_attributes_;
};

// The state an HTML element's text is tokenized in, after its start tag or as a fragment's
// context: RCDATA, RAWTEXT (noscript only when scripting is on), script data, PLAINTEXT,
// else Data. The token pipe predicts with it and the fragment parser starts from it.
[[nodiscard]] constexpr Tokenizer::State text_state_for(Atom atom, bool scripting) noexcept {
  switch (atom) {
    case Atom::Title:
    case Atom::Textarea: return Tokenizer::State::Rcdata;
    case Atom::Style:
    case Atom::Xmp:
    case Atom::Iframe:
    case Atom::Noembed:
    case Atom::Noframes: return Tokenizer::State::Rawtext;
    case Atom::Noscript: return scripting ? Tokenizer::State::Rawtext : Tokenizer::State::Data;
    case Atom::Script: return Tokenizer::State::ScriptData;
    case Atom::Plaintext: return Tokenizer::State::Plaintext;
    default: return Tokenizer::State::Data;
  }
}

}  // namespace html
