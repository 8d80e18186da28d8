// utf8_input.h: bytes made into well-formed UTF-8 for the parser. Bytes that claim to be
// UTF-8 are read as the Encoding standard's UTF-8 decoder reads them: each maximal
// subpart of an ill-formed sequence (the longest prefix of a well-formed sequence, or a
// lone bad byte) becomes one U+FFFD. Bytes of a single-byte encoding go through its table.
// Knows nothing of Node-API.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "serializer/text_forms.h"

namespace nc::utf8_input {

// Length of the well-formed sequence at p[i] (a byte >= 0x80), or 0 when it is ill-formed;
// then `bad` is the length of its maximal subpart (at least 1).
inline std::size_t sequence_length(const unsigned char* p, std::size_t n, std::size_t i, std::size_t& bad) {
  const unsigned char c = p[i];
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;  // bounds of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    need = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 2;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 3;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  for (; k <= need; ++k) {
    if (i + k >= n) break;
    const unsigned char b = p[i + k];
    if (b < lo || b > hi) break;
    lo = 0x80, hi = 0xBF;
  }
  if (k > need) return need + 1;
  bad = k;
  return 0;
}

// The position of the first ill-formed sequence in p[0, n), or n.
inline std::size_t first_error(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      if (i + 16 <= n && text_forms::is_ascii(p + i, 16)) {
        i += 16;
        continue;
      }
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = sequence_length(p, n, i, bad);
    if (len == 0) return i;
    i += len;
  }
  return n;
}

// The repaired form of p[0, n): written to `out` when Write, else only measured.
// Answers its length in bytes.
template <bool Write>
std::size_t repair(const unsigned char* p, std::size_t n, char* out) {
  std::size_t i = 0, o = 0;
  while (i < n) {
    const std::size_t good = first_error(p + i, n - i);
    if constexpr (Write) std::memcpy(out + o, p + i, good);
    o += good;
    i += good;
    if (i == n) break;
    std::size_t bad = 0;
    sequence_length(p, n, i, bad);
    if constexpr (Write) std::memcpy(out + o, "\xEF\xBF\xBD", 3);
    o += 3;
    i += bad;
  }
  return o;
}

// Bytes of a single-byte encoding as UTF-8, through the table of the code points of the
// 256 bytes (none above U+FFFF): written to `out` when Write, else only measured. ASCII
// runs are copied as they are when the table keeps ASCII (every such encoding does).
template <bool Write>
std::size_t from_single_byte(const unsigned char* p, std::size_t n, const char16_t* table, char* out) {
  bool ascii_kept = true;
  for (unsigned b = 0; b < 0x80; ++b) ascii_kept &= table[b] == b;
  std::size_t i = 0, o = 0;
  while (i < n) {
    if (ascii_kept && i + 16 <= n && text_forms::is_ascii(p + i, 16)) {
      if constexpr (Write) std::memcpy(out + o, p + i, 16);
      i += 16, o += 16;
      continue;
    }
    const char16_t c = table[p[i++]];
    if (c < 0x80) {
      if constexpr (Write) out[o] = static_cast<char>(c);
      o += 1;
    } else if (c < 0x800) {
      if constexpr (Write)
        out[o] = static_cast<char>(0xC0 | (c >> 6)), out[o + 1] = static_cast<char>(0x80 | (c & 0x3F));
      o += 2;
    } else {
      if constexpr (Write) {
        out[o] = static_cast<char>(0xE0 | (c >> 12));
        out[o + 1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[o + 2] = static_cast<char>(0x80 | (c & 0x3F));
      }
      o += 3;
    }
  }
  return o;
}

}  // namespace nc::utf8_input
