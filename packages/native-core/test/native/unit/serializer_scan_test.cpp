// The block-at-a-time helpers under serialization: the two escapes and the transcoding
// of results. Each is checked against a plain byte-by-byte version over strings that put
// every character of interest at every position around the 16-byte blocks, and at the
// end of a page, where the escapes must not read a whole block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "serializer/output_buffer.h"
#include "serializer/serializer.h"
#include "serializer/text_forms.h"

namespace nc::serializer {
namespace {

// Runs the fast serializer routines and slow reference versions on the same generated strings and
// compares the results. The first tests escape text and attribute values through an OutputBuffer,
// whose growth and release are checked as well. The rest convert UTF-8 to UTF-16 and Latin-1,
// narrow UTF-16 units in place, and write UTF-16 as UTF-8. The UTF-8 references do not validate
// their input, so malformed sequences are checked for refusal alone and never compared with a
// reference.
std::string reference_text(std::string_view s) {
  std::string out;
  // An index is needed because a no-break space is the byte pair C2 A0: the loop looks one byte
  // ahead and skips the second. A C2 at the end, or before another byte, is copied as it is.
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '\xC2' && i + 1 < s.size() && s[i + 1] == '\xA0') out += "&nbsp;", ++i;
    else out += c;
  }
  return out;
}

// Attribute values differ from text in that the double quote is escaped, while ">" and the
// no-break space pass through. With no two-byte case, the loop needs no look ahead.
std::string reference_attribute(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else if (c == '<') out += "&lt;";
    else out += c;
  }
  return out;
}

// The view points into the local buffer, so its bytes are copied into a string before the buffer
// is destroyed.
std::string escaped_text(std::string_view s) {
  OutputBuffer out;
  append_escaped_text(out, s);
  return std::string(out.view());
}
std::string escaped_attribute(std::string_view s) {
  OutputBuffer out;
  append_escaped_attribute(out, s);
  return std::string(out.view());
}

// Pieces placed into plain filler, up to past two runs of two blocks: every escape, a C2
// without A0 after it, and the multi-byte forms (Latin-1, three-byte, astral, the bytes
// of a lone surrogate, stray continuation bytes), which pass through unchanged.
const std::vector<std::string> pieces = {"&",
                                         "<",
                                         ">",
                                         "\"",
                                         "\xC2\xA0",
                                         "\xC2",
                                         "\xC2\x41",
                                         "\xC3\xA9",
                                         "\xE2\x82\xAC",
                                         "\xF0\x9F\x98\x80",
                                         "\xED\xA0\x80",
                                         "\xA0"};

TEST(SerializerScan, EveryPieceAtEveryPositionAroundTheBlocks) {
  for (const std::string& piece : pieces) {
    // 72 bytes of filler are four 16-byte blocks and eight bytes more, so a piece also lands in
    // the remainder that does not fill a block.
    for (std::size_t length = 0; length <= 72; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string s(length, 'a');
        // Inserting keeps the filler whole, and the last position puts the piece at the very end.
        // There a lone C2 has no byte after it to look at.
        s.insert(at, piece);
        EXPECT_EQ(escaped_text(s), reference_text(s)) << "piece " << piece << " at " << at << " of " << length;
        EXPECT_EQ(escaped_attribute(s), reference_attribute(s)) << "piece " << piece << " at " << at;
      }
    }
  }
}

// With no gap, a lone C2 followed by a lone A0 becomes a no-break space made of two pieces, which
// the text escape must still recognise.
TEST(SerializerScan, TwoPiecesInOneBlockAndAcrossBlocks) {
  for (const std::string& a : pieces)
    for (const std::string& b : pieces)
      for (std::size_t gap = 0; gap <= 18; ++gap) {
        // The thirteen bytes in front put the first piece near the end of a block: a three-byte
        // piece fills bytes 13 to 15 and a four-byte one crosses into the next block. The gap then
        // moves the second piece through the following bytes.
        const std::string s = std::string(13, 'x') + a + std::string(gap, ' ') + b + "tail";
        EXPECT_EQ(escaped_text(s), reference_text(s)) << a << " then " << b << " after " << gap;
        EXPECT_EQ(escaped_attribute(s), reference_attribute(s)) << a << " then " << b << " after " << gap;
      }
}

TEST(SerializerScan, TextsEndingAtAPageEnd) {
  // Texts that end where a page ends, where the escapes may not read a whole block, with
  // escapable bytes right after them that must not leak into the result.
  constexpr std::size_t page = 4096;
  // Two whole pages, since the size has to be a multiple of the alignment. The second page is
  // readable, so reading too far does not crash but shows up as extra escapes in the result.
  auto* memory = static_cast<char*>(std::aligned_alloc(page, 2 * page));
  ASSERT_NE(memory, nullptr);
  std::memset(memory, '&', 2 * page);  // escapable bytes just past every text
  for (const std::string& piece : pieces) {
    for (std::size_t length = 1; length <= 20; ++length) {
      std::string s(length, 'b');
      // Replacing zero characters is an insertion, so the text is longer than the filler: from 2
      // up to 24 bytes, on both sides of one block.
      s.replace(length / 2, 0, piece);
      // Places the last byte of the text on the last byte of the first page.
      char* at = memory + page - s.size();
      std::memcpy(at, s.data(), s.size());
      const std::string_view view(at, s.size());
      EXPECT_EQ(escaped_text(view), reference_text(s)) << piece << " in " << length;
      EXPECT_EQ(escaped_attribute(view), reference_attribute(s)) << piece << " in " << length;
      // The next text may be shorter but ends at the same place, so without this its front would
      // have leftovers of the longer one before it instead of escapable bytes.
      std::memset(at, '&', s.size());
    }
  }
  std::free(memory);
}

TEST(SerializerScan, AppendsAndGrowsFromATinyBuffer) {
  OutputBuffer out;
  // Appended as markup, without escaping. It must still be there after the buffer has grown to
  // more than 50,000 bytes.
  out.append("<p>");
  const std::string many(10'000, '&');  // five bytes out for each in: the room is renewed often
  append_escaped_text(out, many);
  append_escaped_attribute(out, "\"<");
  std::string expected = "<p>";
  for (int i = 0; i < 10'000; ++i) expected += "&amp;";
  expected += "&quot;&lt;";
  EXPECT_EQ(out.view(), expected);
}

TEST(SerializerScan, ReleaseHandsOverTheBytes) {
  OutputBuffer out;
  out.append("abc");
  // After release the caller owns the memory and frees it with std::free. The length is not
  // returned, so it has to be known or read beforehand.
  char* bytes = out.release();
  EXPECT_EQ(std::string_view(bytes, 3), "abc");
  std::free(bytes);
  // A released buffer counts as empty and can be used again.
  EXPECT_EQ(out.size(), 0u);
  out.append("next");  // takes fresh memory
  EXPECT_EQ(out.view(), "next");
}

// --- transcoding -----------------------------------------------------------------------

std::u16string reference_utf16(std::string_view s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::uint32_t cp;
    // The lead byte alone gives the number of bytes that follow, and these are read without a
    // bounds check, so the input must be well-formed. E2 82 AC has two: 2, then 0x82, then 0x20AC.
    int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
    for (int k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += 1 + extra;
    if (cp >= 0x10000) {
      // Splits the value into a surrogate pair. U+1F600 leaves 0xF600, whose upper bits 0x3D give
      // D83D and whose lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

// The output has a unit for each input byte, which is enough because no UTF-8 sequence gives more
// units than it has bytes. A failure returns an empty string, as empty input does, so callers must
// look at ok as well.
std::u16string decoded(std::string_view s, std::size_t shift, char16_t& max, bool& ok) {
  // `shift` units into an aligned buffer: the block stores land at every alignment.
  std::vector<char16_t> units(s.size() + shift + 8);
  std::size_t written = 0;
  ok = text_forms::utf8_to_utf16(reinterpret_cast<const unsigned char*>(s.data()), s.size(), units.data() + shift,
                                 written, max);
  return ok ? std::u16string(units.data() + shift, written) : std::u16string();
}

TEST(SerializerScan, Utf8ToUtf16AroundTheBlocks) {
  const std::vector<std::string> wide = {"\xC3\xA9", "\xC2\xA0", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD"};
  for (const std::string& piece : wide) {
    // Short texts are tried at each length, longer ones in steps of seven, which keeps the number
    // of combinations down.
    for (std::size_t length = 0; length <= 70; length += (length < 40 ? 1 : 7)) {
      for (std::size_t at = 0; at <= length; at += (length < 40 ? 1 : 5)) {
        std::string s(length, 'q');
        s.insert(at, piece);
        const std::u16string expected = reference_utf16(s);
        // The decoder also reports the largest unit above ASCII, or 0 if there is none, with
        // surrogates counted as FFFF. An E9 is reported as it is, an astral character as FFFF, and
        // U+FFFD stays distinct from that.
        char16_t want_max = 0;
        for (const char16_t u : expected)
          if (u > 0x7F && u > want_max) want_max = u >= 0xD800 && u <= 0xDFFF ? 0xFFFF : u;
        // Shifts of 0, 3 and 6 units move the output by 0, 6 and 12 bytes.
        for (std::size_t shift = 0; shift < 8; shift += 3) {
          char16_t max = 0;
          bool ok = false;
          EXPECT_EQ(decoded(s, shift, max, ok), expected)
              << piece << " at " << at << " of " << length << ", shift " << shift;
          EXPECT_TRUE(ok);
          EXPECT_EQ(max, want_max);
        }
      }
    }
  }
}

TEST(SerializerScan, Utf8ToUtf16TwoPiecesAcrossTheFourBlockRuns) {
  // A sequence in a later block of a run of four, after one the run stopped at.
  const std::vector<std::string> wide = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
  for (const std::string& a : wide)
    for (const std::string& b : wide)
      for (std::size_t first = 0; first < 70; first += 3)
        for (std::size_t gap = 0; gap < 140; gap += 11) {
          // Four blocks are 64 bytes and the gap goes up to 132, so the second piece can fall into
          // the same run or a later one. The tail of 0 to 18 bytes varies what is left over at the
          // end.
          const std::string s = std::string(first, 'q') + a + std::string(gap, 'r') + b + std::string(first % 19, 's');
          for (std::size_t shift = 0; shift < 8; shift += 3) {
            char16_t max = 0;
            bool ok = false;
            EXPECT_EQ(decoded(s, shift, max, ok), reference_utf16(s)) << first << " " << gap << " " << shift;
            EXPECT_TRUE(ok);
          }
        }
}

// Keeps the low byte of each unit, so it is meaningful just for characters up to U+00FF.
std::string reference_latin1(std::string_view s) {
  std::string out;
  for (const char16_t u : reference_utf16(s)) out += static_cast<char>(u);
  return out;
}

TEST(SerializerScan, Utf8ToLatin1AroundTheBlocksInPlaceAndApart) {
  // C2 80 and C3 BF are the lowest and the highest two-byte characters that fit in Latin-1.
  const std::vector<std::string> narrow = {"\xC3\xA9", "\xC2\xA0", "\xC2\x80", "\xC3\xBF", "\xC3\xA9\xC3\xA9x\xC2\xA0"};
  for (const std::string& piece : narrow) {
    for (std::size_t length = 0; length <= 50; ++length) {
      for (std::size_t at = 0; at <= length; ++at) {
        std::string s(length, 'k');
        s.insert(at, piece);
        s += std::string(length % 7, 'm') + piece;  // a second one, after the first has shifted the output
        const std::string expected = reference_latin1(s);
        // The input's size is enough room, since each sequence becomes one byte.
        std::string apart(s.size(), '\0');
        std::size_t written = 0;
        ASSERT_TRUE(text_forms::utf8_to_latin1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), apart.data(),
                                               written));
        EXPECT_EQ(apart.substr(0, written), expected) << piece << " at " << at << " of " << length;
        // Source and target are now the same memory. Two bytes become one, so writing falls behind
        // reading, but a whole-block store must still not cover bytes that have not been read.
        std::string same = s;
        ASSERT_TRUE(text_forms::utf8_to_latin1(reinterpret_cast<const unsigned char*>(same.data()), same.size(),
                                               same.data(), written));
        EXPECT_EQ(same.substr(0, written), expected) << "in place: " << piece << " at " << at << " of " << length;
      }
    }
  }
}

TEST(SerializerScan, Utf8ToLatin1RefusesLargerCharactersAndMalformedBytes) {
  // C4 80 is U+0100, the first character too large for Latin-1. C0 A9 and C1 BF are overlong
  // forms, 80 and A9 have no lead byte, and the last three entries have a lead byte without a
  // proper continuation.
  const char* refused[] = {"\xC4\x80", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC0\xA9",    "\xC1\xBF", "\x80",
                           "\xA9",     "\xC3",         "\xC3\x41",         "\xC2\xC3\xA9"};
  for (const char* r : refused) {
    for (std::size_t at : {0, 7, 15, 16, 17, 40}) {
      // The text after the sequence means that a lone C3 is followed by an ordinary letter, so it
      // has to be refused for that byte and not for the end of the input.
      const std::string s = std::string(at, 'a') + r + "tail";
      std::string out(s.size(), '\0');
      std::size_t written = 0;
      EXPECT_FALSE(
          text_forms::utf8_to_latin1(reinterpret_cast<const unsigned char*>(s.data()), s.size(), out.data(), written))
          << "sequence at " << at;
    }
  }
}

TEST(SerializerScan, Utf8ToUtf16RejectsMalformedSequences) {
  // C0 AF and E0 80 AF are overlong, F4 90 80 80 would be U+110000, and the last three entries
  // break off early.
  const char* bad[] = {"\xC0\xAF",
                       "\xE0\x80\xAF",
                       "\xED\xA0\x80" /* a surrogate */,
                       "\xF4\x90\x80\x80",
                       "\xF5\x80\x80\x80",
                       "\x80",
                       "\xC3",
                       "\xE2\x82",
                       "\xF0\x9F\x98"};
  for (const char* b : bad) {
    for (std::size_t at : {0, 5, 15, 16, 31}) {
      std::string s(at, 'a');
      // Nothing is added after the sequence, so the incomplete ones stop at the end of the input,
      // where the decoder has to notice the missing bytes.
      s += b;
      char16_t max = 0;
      bool ok = true;
      (void)decoded(s, 1, max, ok);
      EXPECT_FALSE(ok) << "sequence at " << at;
    }
  }
}

TEST(SerializerScan, NarrowsLatin1InPlaceAndSpotsAnyHighByte) {
  std::u16string units;
  // Every third unit is a letter and the others are E9. Seventy units are four blocks of sixteen
  // and a remainder of six.
  for (int i = 0; i < 70; ++i) units += static_cast<char16_t>(i % 3 ? 0xE9 : 'a' + i % 26);
  // Computed before the call, because narrowing overwrites the units it reads from.
  std::string expected;
  for (const char16_t u : units) expected += static_cast<char>(u);
  // The output starts where the input does. Byte i is written at offset i while unit i is read at
  // offset 2i, so the writes stay behind the reads.
  auto* bytes = reinterpret_cast<char*>(units.data());
  text_forms::narrow_to_latin1(units.data(), units.size(), bytes);
  EXPECT_EQ(std::string(bytes, expected.size()), expected);

  for (std::size_t length = 1; length <= 130; ++length) {
    std::string s(length, 'z');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    EXPECT_TRUE(text_forms::is_ascii(p, length));
    for (std::size_t at = 0; at < length; ++at) {
      // 80 is the lowest byte that is not ASCII, so just the top bit gives it away. Writing
      // through the string does not move its memory, so the pointer taken above stays valid.
      s[at] = '\x80';
      EXPECT_FALSE(text_forms::is_ascii(p, length)) << at << " of " << length;
      s[at] = 'z';
    }
  }
}

// UTF-16 to UTF-8 one unit at a time, lone surrogates as U+FFFD, CR LF and CR as LF when
// normalising.
std::string reference_utf8(const std::u16string& in, bool normalize) {
  std::string out;
  // Encodes one code point and does not look for surrogates, so the loop below has to pair or
  // replace them first.
  auto put = [&](std::uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      // U+3042 gives E3 from its top four bits, then 81 and 82 from two groups of six.
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  };
  for (std::size_t i = 0; i < in.size(); ++i) {
    const char16_t c = in[i];
    // A CR writes one LF and swallows an LF directly after it, so CR LF gives one line end and CR
    // CR gives two.
    if (normalize && c == u'\r') {
      out += '\n';
      if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
      // The increment takes in the low half, so the loop does not see it again. D83D DE00 gives
      // 0xF400 plus 0x200 plus 0x10000, which is U+1F600.
      put(0x10000 + ((c - 0xD800) << 10) + (in[++i] - 0xDC00));
    } else {
      // A surrogate that gets here has no partner, whichever half it is.
      put(c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
    }
  }
  return out;
}

TEST(SerializerScan, Utf16ToUtf8AroundTheBlocks) {
  // Each piece at every position of texts around one and two 16-unit blocks; the input
  // buffer is exactly the text, so a read past it is caught by the sanitizer builds.
  const std::u16string pieces[] = {u"\r",         u"\r\n",   u"\n",     u"\u00E9",   u"\u3042",
                                   u"\U0001F600", u"\xD800", u"\xDC00", u"\x7F\x80", u"\r\r"};
  for (const std::u16string& piece : pieces) {
    for (std::size_t length = 1; length <= 40; ++length) {
      for (std::size_t at = 0; at + 1 <= length; ++at) {
        std::u16string text(length, u'a');
        // The piece overwrites filler and is cut off at the end, so the length stays as chosen. In
        // the last position CR LF leaves a lone CR and the astral character a lone high surrogate.
        text.replace(at, std::min(piece.size(), length - at), piece.substr(0, length - at));
        for (const bool normalize : {false, true}) {
          // Copied into a vector because a u16string keeps a terminator after its text, which
          // would hide a read one unit too far.
          std::vector<char16_t> in(text.begin(), text.end());
          // Three bytes per unit is the worst case: a single unit needs at most three, and a
          // surrogate pair needs four for its two units.
          std::vector<char> out(3 * in.size());
          // The template with true turns CR and CR LF into LF, while the plain function leaves
          // line ends alone, so each is compared with the matching mode of the reference.
          const std::size_t n = normalize ? text_forms::utf16_to_utf8_as<true>(in.data(), in.size(), out.data())
                                          : text_forms::utf16_to_utf8(in.data(), in.size(), out.data());
          ASSERT_EQ(std::string(out.data(), n), reference_utf8(text, normalize))
              << "piece " << static_cast<unsigned>(piece[0]) << " at " << at << " of " << length;
        }
      }
    }
  }
}

}  // namespace
}  // namespace nc::serializer
