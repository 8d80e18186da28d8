// tokenizer.cpp: input preprocessing, the buffers tokens are built in, and the hand-off
// of finished tokens. The state machine itself is in tokenizer_states.cpp.
#include "html/tokenizer.h"

#include <bit>
#include <cstring>

#include "html/char_scan.h"
#include "html/thread_spare.h"

namespace html {
namespace {

// Turns a document into tokens handed out one at a time. The constructor prepares the input once,
// dropping a BOM and normalising newlines, and next() then runs the state machine until a tag,
// comment, DOCTYPE or end of input is pending. Text met on the way goes out first as one Character
// token; the pending token waits for the following call. Strings are kept as slices of the input
// as long as possible and move to a shared buffer only when they must differ from it. Those
// buffers are reused from token to token, so a token's views end at the next call.
constexpr std::string_view replacement_character = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
// With up to seven earlier attributes the names are compared directly; the ninth attribute of a
// tag, which has eight before it, is the first to use the hash set.
constexpr std::size_t linear_duplicate_check_limit = 8;

// UTF-8 bytes of c into out (at least 4 bytes); returns their count. Callers pass only
// scalar values (surrogates and out-of-range numbers are replaced before).
std::size_t encode_utf8(char32_t c, char* out) {
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  // U+00E9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (c >> 12));
    out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (c >> 18));
  out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (c & 0x3F));
  return 4;
}

// FNV-1a over the bytes, wrapping modulo 2^32. The loop variable is unsigned so that bytes from
// 0x80 up are not sign-extended. Two names may share a hash, so callers still compare the names
// themselves.
std::uint32_t name_hash(std::string_view name) {
  std::uint32_t h = 0x811c9dc5u;
  for (unsigned char c : name) h = (h ^ c) * 0x01000193u;
  return h;
}

}  // namespace

Tokenizer::Tokenizer(std::string_view input) : Tokenizer(input, Options{}) {}

Tokenizer::Tokenizer(std::string_view input, Options options) : options_(options) {
  // Must come before preprocess(): normalized_ is one of these buffers, and begin_ and end_ may
  // point into it from then on. Nothing may change normalized_ while the tokenizer is reading.
  ThreadSpare<Tokenizer>::take(spares());
  input = preprocess(input, options_, normalized_);
  begin_ = input.data();
  end_ = begin_ + input.size();
  text_limit_ = end_;
  pos_ = begin_;
  // Needs begin_ and end_, since it scans the prepared input and records offsets from begin_.
  if (options_.on_error) find_stream_errors();
}

void Tokenizer::restart(std::string_view input, const Resume& at, bool more) {
  // Errors stay off from here on, and the recorded ones go too, because their offsets count in the
  // earlier input.
  options_.on_error = nullptr;
  stream_errors_.clear();
  next_stream_error_ = 0;
  begin_ = pos_ = input.data();
  end_ = begin_ + input.size();
  // With more to come, 100 bytes of input put the limit at byte 36; 64 bytes or fewer put it at
  // the very start.
  if (!more) text_limit_ = end_;
  else text_limit_ = input.size() > lookahead_margin ? end_ - lookahead_margin : begin_;
  state_ = at.state;
  last_start_atom_ = at.last_start_atom;
  // For a name with an atom last_start_tag_ may keep an old value, which does no harm:
  // is_appropriate_end_tag() reads it only when the atom is Unknown.
  if (at.last_start_atom == Atom::Unknown) last_start_tag_ = at.last_start_tag;
  // A token still pending would be delivered by next() with offsets into the old input, and a set
  // finished_ would make next() repeat EndOfFile without reading the new one.
  pending_ = Pending::None;
  finished_ = false;
  suspended_ = false;
}

std::string_view Tokenizer::preprocess(std::string_view input, const Options& options, std::string& buffer) {
  // Done before anything is measured, so consumed() and the stream error offsets count from after
  // the BOM.
  if (options.discard_bom && input.starts_with("\xEF\xBB\xBF")) input.remove_prefix(3);
  // Newline normalisation, once: CR LF and lone CR become LF, so no state sees a CR.
  if (!options.newlines_normalized && !input.empty()) {
    // Without a CR the input is returned as it is and the buffer stays untouched. Empty input was
    // excluded above because its data pointer may be null, which memchr does not accept.
    if (const void* cr = std::memchr(input.data(), '\r', input.size())) {
      // One pass that copies sixteen bytes at a time: the output is never longer than the
      // input, so each block may be stored whole and the write position advances only
      // past what belongs.
      const char* p = static_cast<const char*>(cr);
      const char* end = input.data() + input.size();
      // resize_and_overwrite: no zero fill of a buffer about to be overwritten.
      buffer.resize_and_overwrite(input.size(), [&](char* const start, std::size_t) {
        char* out = start;
        const auto head = static_cast<std::size_t>(p - input.data());
        std::memcpy(out, input.data(), head);
        out += head;
        // Each round starts on a CR, writes one LF, skips an LF that follows, then copies up to
        // the next CR. "a\r\nb\rc" (6 bytes) becomes "a\nb\nc" (5 bytes).
        while (p != end) {  // *p is a CR
          *out++ = '\n';
          ++p;
          if (p != end && *p == '\n') ++p;
            // Copy up to the next CR.
#if defined(__SSE2__)
          for (; end - p >= 16; p += 16, out += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // The whole block fits: the output is never ahead of the input, so with sixteen input
            // bytes left at least sixteen bytes of buffer are left too. What is stored from a CR
            // onwards is overwritten by later rounds.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
            const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r'))));
            if (mask != 0) {
              // The lowest set bit is the first CR in the block. For "ab\r..." k is 2: both
              // pointers move past "ab", p rests on the CR, and the byte loop below ends at once.
              const int k = std::countr_zero(mask);
              p += k;
              out += k;
              break;
            }
          }
#endif
          while (p != end && *p != '\r') *out++ = *p++;
        }
        // The returned length becomes the buffer's size and cuts off whatever the block stores
        // left behind it.
        return static_cast<std::size_t>(out - start);
      });
      // The view returned here points into the buffer, so the caller has to keep the buffer alive
      // and unchanged while using it.
      return buffer;
    }
  }
  return input;
}

Tokenizer::~Tokenizer() { ThreadSpare<Tokenizer>::give_back(spares()); }

// Goes through the input once from front to back, so stream_errors_ ends up sorted by offset;
// report_stream_errors() relies on that order.
void Tokenizer::find_stream_errors() {
  const auto* p = reinterpret_cast<const unsigned char*>(begin_);
  const auto* end = reinterpret_cast<const unsigned char*>(end_);
  auto add = [&](const unsigned char* at, ParseError e) {
    stream_errors_.push_back({static_cast<std::size_t>(at - reinterpret_cast<const unsigned char*>(begin_)), e});
  };
  while (p != end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      // C0 controls other than NUL and whitespace, and DEL
      if ((c < 0x20 && c != 0 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7F) {
        add(p, ParseError::ControlCharacterInInputStream);
      }
      ++p;
      continue;
    }
    // Decode one UTF-8 sequence; bytes that do not form one are passed over (the binding
    // layer hands us valid UTF-8; anything else is only ever copied through).
    std::size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A sequence cut off by the end of the input is treated as a single byte, which keeps the loop
    // below from reading past the end.
    if (static_cast<std::size_t>(end - p) < n) n = 1;
    char32_t cp = n == 4 ? c & 0x07 : n == 3 ? c & 0x0F : c & 0x1F;
    for (std::size_t i = 1; i < n; ++i) {
      if ((p[i] & 0xC0) != 0x80) {
        // Not a continuation byte: only the lead byte is skipped, so the byte that broke the
        // sequence is examined on its own next. With n at 1 the half-built cp is ignored.
        n = 1;
        break;
      }
      cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (n > 1) {
      // The bytes C2 85 decode to (2 << 6) | 5 = 0x85, a C1 control.
      if (cp >= 0x80 && cp <= 0x9F) add(p, ParseError::ControlCharacterInInputStream);
      else if (cp >= 0xD800 && cp <= 0xDFFF) add(p, ParseError::SurrogateInInputStream);
      else if ((cp >= 0xFDD0 && cp <= 0xFDEF) || ((cp & 0xFFFE) == 0xFFFE && cp <= 0x10FFFF)) {
        // The mask test matches the last two code points of each plane, such as U+1FFFE and
        // U+1FFFF. The upper bound is needed because four bytes can encode numbers beyond
        // U+10FFFF.
        add(p, ParseError::NoncharacterInInputStream);
      }
    }
    p += n;
  }
}

void Tokenizer::report_stream_errors() {
  const auto consumed = static_cast<std::size_t>(pos_ - begin_);  // the character under examination counts
  // The list is filled only when on_error is set, and restart() clears both together, so the
  // callback is never null inside this loop. An error at offset 5 is reported as soon as pos_ is
  // at byte 5.
  while (next_stream_error_ < stream_errors_.size() && stream_errors_[next_stream_error_].offset <= consumed) {
    options_.on_error(options_.error_context, stream_errors_[next_stream_error_++].error);
  }
}

void Tokenizer::set_last_start_tag(std::string_view lowercase_name) {
  // The name must already be lowercase, as is_appropriate_end_tag() compares it byte for byte.
  last_start_atom_ = lookup_atom(lowercase_name);
  if (last_start_atom_ == Atom::Unknown) last_start_tag_.assign(lowercase_name);
  else last_start_tag_.clear();
}

// ---- text runs ---------------------------------------------------------------------

void Tokenizer::emit_text_slow(const char* from, const char* to) {
  // emit_text() comes here when the new slice does not continue the run in the input, or when the
  // run is already buffered. The run so far is copied once; after that text_begin_ and text_end_
  // are out of date, and text_buffered_ tells next() to use text_buf_ instead.
  if (!text_buffered_) {
    text_buf_.assign(text_begin_, text_end_);
    text_buffered_ = true;
  }
  text_buf_.append(from, to);
}

void Tokenizer::emit_text_buffered(std::string_view text) {
  if (!text_buffered_) {
    // Unlike in emit_text_slow(), this may be the first text of the run, with both pointers still
    // null, so an empty run is handled apart.
    if (text_begin_ != text_end_) text_buf_.assign(text_begin_, text_end_);
    else text_buf_.clear();
    text_buffered_ = true;
  }
  text_buf_.append(text);
}

void Tokenizer::emit_code_point(char32_t c) {
  char bytes[4];
  emit_text_buffered(std::string_view(bytes, encode_utf8(c, bytes)));
}

void Tokenizer::emit_replacement_character() { emit_text_buffered(replacement_character); }

// ---- pieces ------------------------------------------------------------------------
// A buffered piece is always the last thing in buf_: pieces are built one after another.

void Tokenizer::to_buffer(Piece& piece) {
  // Changes what piece.begin counts from: the start of the input before, the start of buf_ after.
  // view() chooses the base by the buffered flag, so the two have to change together. An empty
  // piece becomes an empty range at the end of buf_, ready to grow.
  if (piece.buffered) return;
  const std::size_t at = buf_.size();
  buf_.append(begin_ + piece.begin, piece.size);
  piece.begin = at;
  piece.buffered = true;
}

void Tokenizer::append_input_slow(Piece& piece, const char* from, const char* to) {
  to_buffer(piece);
  buf_.append(from, to);
  piece.size += static_cast<std::size_t>(to - from);
}

void Tokenizer::append_bytes(Piece& piece, std::string_view bytes) {
  to_buffer(piece);
  buf_.append(bytes);
  piece.size += bytes.size();
}

void Tokenizer::append_lowercased(Piece& piece, const char* from, const char* to) {
  const char* p = from;
  while (p != to && !is_ascii_upper(static_cast<unsigned char>(*p))) ++p;
  // Nothing to lowercase, so the text can stay a slice of the input and costs no copy.
  if (p == to) return append_input(piece, from, to);
  // For "dIV" the "d" is first taken as a slice, then to_buffer() copies it and "iv" is pushed
  // after it.
  append_input(piece, from, p);
  to_buffer(piece);
  for (; p != to; ++p) buf_.push_back(to_ascii_lower(*p));
  // Correct only because the piece is the last thing in buf_; anything behind it would be counted
  // as well.
  piece.size = buf_.size() - piece.begin;
}

void Tokenizer::append_code_point(Piece& piece, char32_t c) {
  char bytes[4];
  append_bytes(piece, std::string_view(bytes, encode_utf8(c, bytes)));
}

// Appends text that the input usually holds already at `at` (the dashes and '!' the
// comment states put back), as a slice when it does.
void Tokenizer::append_literal(Piece& piece, const char* at, std::string_view text) {
  // The bounds are checked before memcmp so that it reads only inside the input, even when the
  // position computed by the caller lies outside it.
  if (at - begin_ >= 0 && end_ - at >= static_cast<std::ptrdiff_t>(text.size()) &&
      std::memcmp(at, text.data(), text.size()) == 0) {
    // When these bytes directly follow the piece in the input, append_input() just extends the
    // slice, so a comment with inner dashes need not be copied.
    append_input(piece, at, at + text.size());
  } else {
    append_bytes(piece, text);
  }
}

// ---- tokens under construction -----------------------------------------------------

void Tokenizer::start_comment() {
  // Clearing buf_ ends the views of the previous token, which is why they are valid only until the
  // next call. It keeps its capacity for the new token.
  buf_.clear();
  comment_ = {};
}

void Tokenizer::start_doctype() {
  buf_.clear();
  doctype_name_ = public_id_ = system_id_ = {};
  // An empty piece cannot tell a missing name or identifier from an empty one, so these flags are
  // carried beside the pieces.
  has_doctype_name_ = has_public_id_ = has_system_id_ = force_quirks_ = false;
}

// Duplicate attributes: the standard compares each finished name with the earlier ones.
// A few are compared directly; past that a hash set keeps the check linear overall.
bool Tokenizer::attribute_name_seen(std::string_view name) {
  // The attribute being checked must already be in the list, so attribute_count_ is at least 1
  // here.
  const std::size_t count = attribute_count_ - 1;  // the new attribute is last
  if (count < linear_duplicate_check_limit) {
    for (std::size_t i = 0; i < count; ++i) {
      // A dropped attribute has the same name as an earlier one that was kept, so comparing with
      // it could add nothing.
      if (!attributes_[i].dropped && view(attributes_[i].name) == name) return true;
    }
    return false;
  }
  auto insert = [this](std::uint32_t index, std::uint32_t h) {
    // The table size is a power of two (64, then doubled), so the mask replaces a modulo. A taken
    // slot sends the search on to the next one, round the end if need be; this stops because the
    // table is kept at most half full.
    const std::size_t mask = attribute_set_.size() - 1;
    std::size_t at = h & mask;
    while (attribute_set_[at].stamp == attribute_set_stamp_) at = (at + 1) & mask;
    attribute_set_[at] = {attribute_set_stamp_, index};
  };
  auto rebuild = [&](std::size_t min_size) {
    // The ninth attribute asks for (8 + 2) * 2 = 20 slots and gets 64. With 32 names in 64 slots
    // the next one asks for at least 68, so the table grows to 128. It never shrinks here.
    std::size_t size = attribute_set_.size() < 64 ? 64 : attribute_set_.size();
    while (size < min_size) size *= 2;
    if (size != attribute_set_.size()) attribute_set_.assign(size, SetSlot{});
    // A new stamp retires the entries of earlier rebuilds without clearing the table, so a tag
    // with many attributes does not pay for the table's full size.
    if (++attribute_set_stamp_ == 0) {  // stamps wrapped: old slots could pass as live
      std::fill(attribute_set_.begin(), attribute_set_.end(), SetSlot{});
      attribute_set_stamp_ = 1;
    }
    attribute_set_used_ = 0;
    // Only the earlier attributes go in. The new one is looked up first and added afterwards,
    // otherwise it would be found as its own duplicate.
    for (std::size_t i = 0; i < count; ++i) {
      if (attributes_[i].dropped) continue;
      insert(static_cast<std::uint32_t>(i), name_hash(view(attributes_[i].name)));
      ++attribute_set_used_;
    }
    attribute_set_live_ = true;
  };
  // start_tag() resets the live flag, so the first lookup by hash in each tag rebuilds the set
  // from that tag's own names.
  if (!attribute_set_live_ || (attribute_set_used_ + 1) * 2 > attribute_set_.size()) {
    rebuild((count + 2) * 2);
  }
  const std::uint32_t h = name_hash(name);
  const std::size_t mask = attribute_set_.size() - 1;
  for (std::size_t at = h & mask; attribute_set_[at].stamp == attribute_set_stamp_; at = (at + 1) & mask) {
    // Different names can land on the same run of slots, so the names decide, not the hash.
    if (view(attributes_[attribute_set_[at].index].name) == name) return true;
  }
  // Reached only for a name not seen before. A duplicate has returned already and is not added, in
  // line with rebuild(), which skips dropped attributes.
  insert(static_cast<std::uint32_t>(count), h);
  ++attribute_set_used_;
  return false;
}

bool Tokenizer::is_appropriate_end_tag() const noexcept {
  const std::string_view name = view(tag_name_);
  if (last_start_atom_ != Atom::Unknown) return name == atom_name(last_start_atom_);
  // With no start tag recorded the name is empty, and then no end tag counts as appropriate.
  return !last_start_tag_.empty() && name == last_start_tag_;
}

void Tokenizer::report_end_tag_errors() {
  // The count includes duplicates that were dropped, and the attributes of an end tag are reported
  // here but not passed on by deliver_pending().
  if (attribute_count_ != 0) parse_error(ParseError::EndTagWithAttributes);
  if (self_closing_) parse_error(ParseError::EndTagWithTrailingSolidus);
}

// Only marks the token as ready. Its text stays in pieces until deliver_pending() turns them into
// views, so buf_ must not change in between. There is one pending slot, so the state machine has
// to stop once it is set.
void Tokenizer::emit_current_comment() { pending_ = Pending::Comment; }
void Tokenizer::emit_current_doctype() { pending_ = Pending::Doctype; }
void Tokenizer::emit_eof() { pending_ = Pending::EndOfFile; }

// ---- character references ------------------------------------------------------------

bool Tokenizer::charref_in_attribute() const noexcept {
  // return_state_ is the state the reference was met in. It decides whether the result joins the
  // current attribute's value or the text run.
  return return_state_ == State::AttributeValueDoubleQuoted || return_state_ == State::AttributeValueSingleQuoted ||
         return_state_ == State::AttributeValueUnquoted;
}

void Tokenizer::flush_input(const char* from, const char* to) {
  if (charref_in_attribute()) append_input(current_attribute().value, from, to);
  else emit_text(from, to);
}

void Tokenizer::flush_code_point(char32_t c) {
  if (charref_in_attribute()) append_code_point(current_attribute().value, c);
  else emit_code_point(c);
}

// ---- hand-off ------------------------------------------------------------------------

namespace {
// Field by field: assigning a fresh Token{} compiles to a block fill that costs more
// than the rest of a small token's hand-off. The DOCTYPE fields are cleared only after a
// DOCTYPE set them.
inline void reset(Token& t, TokenKind kind, bool& doctype_fields_set) {
  t.kind = kind;
  t.name = {};
  t.atom = Atom::Unknown;
  t.self_closing = false;
  t.attributes = {};
  t.data = {};
  if (doctype_fields_set) {
    t.has_name = t.has_public_id = t.has_system_id = t.force_quirks = false;
    t.public_id = {};
    t.system_id = {};
    doctype_fields_set = false;
  }
}
}  // namespace

Token& Tokenizer::next() {
  // This token was finished in the call that returned the text before it. It must go out before
  // run() is called again, since building another token would overwrite its pieces.
  if (pending_ != Pending::None) return deliver_pending();
  if (finished_) {
    reset(token_, TokenKind::EndOfFile, doctype_fields_set_);
    return token_;
  }
  // Starts a new text run, which also ends the view that the last Character token held into
  // text_buf_.
  text_begin_ = text_end_ = nullptr;
  text_buffered_ = false;
  text_buf_.clear();
  run();
  // Covers stream errors the state machine has passed without raising an error of its own, as
  // parse_error() reports only those due before its own.
  if (next_stream_error_ < stream_errors_.size()) report_stream_errors();
  const bool have_text = text_buffered_ ? !text_buf_.empty() : text_begin_ != text_end_;
  // For "ab<i>" this call returns the characters "ab" and leaves the tag in pending_, so
  // between_tokens() is false until the next call hands out the start tag.
  if (have_text) {  // characters first; the token that ended them comes on the next call
    reset(token_, TokenKind::Character, doctype_fields_set_);
    token_.data = text_buffered_ ? std::string_view(text_buf_)
                                 : std::string_view(text_begin_, static_cast<std::size_t>(text_end_ - text_begin_));
    return token_;
  }
  return deliver_pending();
}

Token& Tokenizer::deliver_pending() {
  if (pending_ == Pending::Tag) {  // by far the most common: ahead of the switch
    reset(token_, end_tag_ ? TokenKind::EndTag : TokenKind::StartTag, doctype_fields_set_);
    token_.name = view(tag_name_);
    token_.atom = tag_atom_;
    token_.self_closing = self_closing_;
    if (!end_tag_ && attribute_count_ != 0) {
      // Grown before any element is filled and not shrunk for smaller tags; the span below covers
      // just the first n, so leftovers from earlier tags stay out of sight.
      if (token_attributes_.size() < attribute_count_) token_attributes_.resize(attribute_count_);
      std::size_t n = 0;
      for (std::size_t i = 0; i < attribute_count_; ++i) {
        const PendingAttribute& a = attributes_[i];
        // Skipping without advancing n closes the gap: `a=1 b=2 a=3` gives n = 2, and the first
        // value of `a` is the one that counts.
        if (a.dropped) continue;
        const std::string_view name = view(a.name);
        token_attributes_[n++] = {name, lookup_atom(name), view(a.value)};
      }
      token_.attributes = std::span<const TokenAttribute>(token_attributes_.data(), n);
    }
    pending_ = Pending::None;
    return token_;
  }
  switch (pending_) {
    case Pending::Tag: break;  // handled above
    case Pending::Comment:
      reset(token_, TokenKind::Comment, doctype_fields_set_);
      token_.data = view(comment_);
      break;
    case Pending::Doctype:
      reset(token_, TokenKind::Doctype, doctype_fields_set_);
      // Set after reset(), which clears it. The next reset() then sees it and wipes the DOCTYPE
      // fields, so they do not leak into a later token.
      doctype_fields_set_ = true;
      token_.has_name = has_doctype_name_;
      token_.name = view(doctype_name_);
      token_.has_public_id = has_public_id_;
      token_.public_id = view(public_id_);
      token_.has_system_id = has_system_id_;
      token_.system_id = view(system_id_);
      token_.force_quirks = force_quirks_;
      break;
    case Pending::Suspended:
      // Looks like the end of the file to the caller, who has to ask suspended() to tell the two
      // apart. finished_ stays false because the input has not ended.
      reset(token_, TokenKind::EndOfFile, doctype_fields_set_);
      suspended_ = true;
      break;
    case Pending::EndOfFile:
    // If run() ever came back with neither text nor a pending token, that is treated as the end
    // too. Setting finished_ makes later calls return EndOfFile without running the state machine.
    case Pending::None:
      reset(token_, TokenKind::EndOfFile, doctype_fields_set_);
      finished_ = true;
      break;
  }
  pending_ = Pending::None;
  return token_;
}

std::string_view parse_error_code(ParseError error) noexcept {
  // There is no default label, so a compiler that checks switches over enums can point out an
  // enumerator without a case. The results are string literals and stay valid for the whole
  // program.
  switch (error) {
    case ParseError::AbruptClosingOfEmptyComment: return "abrupt-closing-of-empty-comment";
    case ParseError::AbruptDoctypePublicIdentifier: return "abrupt-doctype-public-identifier";
    case ParseError::AbruptDoctypeSystemIdentifier: return "abrupt-doctype-system-identifier";
    case ParseError::AbsenceOfDigitsInNumericCharacterReference:
      return "absence-of-digits-in-numeric-character-reference";
    case ParseError::CdataInHtmlContent: return "cdata-in-html-content";
    case ParseError::CharacterReferenceOutsideUnicodeRange: return "character-reference-outside-unicode-range";
    case ParseError::ControlCharacterInInputStream: return "control-character-in-input-stream";
    case ParseError::ControlCharacterReference: return "control-character-reference";
    case ParseError::DuplicateAttribute: return "duplicate-attribute";
    case ParseError::EndTagWithAttributes: return "end-tag-with-attributes";
    case ParseError::EndTagWithTrailingSolidus: return "end-tag-with-trailing-solidus";
    case ParseError::EofBeforeTagName: return "eof-before-tag-name";
    case ParseError::EofInCdata: return "eof-in-cdata";
    case ParseError::EofInComment: return "eof-in-comment";
    case ParseError::EofInDoctype: return "eof-in-doctype";
    case ParseError::EofInScriptHtmlCommentLikeText: return "eof-in-script-html-comment-like-text";
    case ParseError::EofInTag: return "eof-in-tag";
    case ParseError::IncorrectlyClosedComment: return "incorrectly-closed-comment";
    case ParseError::IncorrectlyOpenedComment: return "incorrectly-opened-comment";
    case ParseError::InvalidCharacterSequenceAfterDoctypeName: return "invalid-character-sequence-after-doctype-name";
    case ParseError::InvalidFirstCharacterOfTagName: return "invalid-first-character-of-tag-name";
    case ParseError::MissingAttributeValue: return "missing-attribute-value";
    case ParseError::MissingDoctypeName: return "missing-doctype-name";
    case ParseError::MissingDoctypePublicIdentifier: return "missing-doctype-public-identifier";
    case ParseError::MissingDoctypeSystemIdentifier: return "missing-doctype-system-identifier";
    case ParseError::MissingEndTagName: return "missing-end-tag-name";
    case ParseError::MissingQuoteBeforeDoctypePublicIdentifier: return "missing-quote-before-doctype-public-identifier";
    case ParseError::MissingQuoteBeforeDoctypeSystemIdentifier: return "missing-quote-before-doctype-system-identifier";
    case ParseError::MissingSemicolonAfterCharacterReference: return "missing-semicolon-after-character-reference";
    case ParseError::MissingWhitespaceAfterDoctypePublicKeyword:
      return "missing-whitespace-after-doctype-public-keyword";
    case ParseError::MissingWhitespaceAfterDoctypeSystemKeyword:
      return "missing-whitespace-after-doctype-system-keyword";
    case ParseError::MissingWhitespaceBeforeDoctypeName: return "missing-whitespace-before-doctype-name";
    case ParseError::MissingWhitespaceBetweenAttributes: return "missing-whitespace-between-attributes";
    case ParseError::MissingWhitespaceBetweenDoctypePublicAndSystemIdentifiers:
      return "missing-whitespace-between-doctype-public-and-system-identifiers";
    case ParseError::NestedComment: return "nested-comment";
    case ParseError::NoncharacterCharacterReference: return "noncharacter-character-reference";
    case ParseError::NoncharacterInInputStream: return "noncharacter-in-input-stream";
    case ParseError::NonVoidHtmlElementStartTagWithTrailingSolidus:
      return "non-void-html-element-start-tag-with-trailing-solidus";
    case ParseError::NullCharacterReference: return "null-character-reference";
    case ParseError::SurrogateCharacterReference: return "surrogate-character-reference";
    case ParseError::SurrogateInInputStream: return "surrogate-in-input-stream";
    case ParseError::UnexpectedCharacterAfterDoctypeSystemIdentifier:
      return "unexpected-character-after-doctype-system-identifier";
    case ParseError::UnexpectedCharacterInAttributeName: return "unexpected-character-in-attribute-name";
    case ParseError::UnexpectedCharacterInUnquotedAttributeValue:
      return "unexpected-character-in-unquoted-attribute-value";
    case ParseError::UnexpectedEqualsSignBeforeAttributeName: return "unexpected-equals-sign-before-attribute-name";
    case ParseError::UnexpectedNullCharacter: return "unexpected-null-character";
    case ParseError::UnexpectedQuestionMarkInsteadOfTagName: return "unexpected-question-mark-instead-of-tag-name";
    case ParseError::UnexpectedSolidusInTag: return "unexpected-solidus-in-tag";
    case ParseError::UnknownNamedCharacterReference: return "unknown-named-character-reference";
    case ParseError::TreeConstruction: return "tree-construction";
  }
  // Reached only for a value that matches none of the cases, such as a number cast to the enum.
  return "unknown";
}

}  // namespace html
