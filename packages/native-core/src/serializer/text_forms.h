// text_forms.h: UTF-8 output in the two forms a JavaScript engine keeps strings in,
// one byte per character (Latin-1) or UTF-16, and UTF-16 input back to UTF-8.
// Results are nearly all ASCII, so every loop takes sixteen ASCII bytes at a time where
// SSE2 is there (eight with plain words otherwise) and decodes the rest one sequence at
// a time. Knows nothing of Node-API, so it can be tested on its own.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nc::text_forms {

inline bool ascii_word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Whether every byte is below 0x80.
inline bool is_ascii(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) return false;
  }
#endif
  for (; i + 8 <= n; i += 8)
    if (!ascii_word(p + i)) return false;
  for (; i < n; ++i)
    if (p[i] >= 0x80) return false;
  return true;
}

// One UTF-8 sequence from p[i] (a byte >= 0x80) as a code point; i moves past it. None
// (false) for a malformed sequence: overlong forms, surrogates, values above U+10FFFF,
// truncation.
inline bool decode_sequence(const unsigned char* p, std::size_t n, std::size_t& i, std::uint32_t& cp) {
  const unsigned char c = p[i];
  auto cont = [&](std::size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
  if (c >= 0xC2 && c <= 0xDF) {
    if (!cont(1)) return false;
    cp = (std::uint32_t(c & 0x1F) << 6) | (p[i + 1] & 0x3F);
    i += 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    if (!cont(1) || !cont(2)) return false;
    cp = (std::uint32_t(c & 0x0F) << 12) | (std::uint32_t(p[i + 1] & 0x3F) << 6) | (p[i + 2] & 0x3F);
    if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += 3;
  } else if (c >= 0xF0 && c <= 0xF4) {
    if (!cont(1) || !cont(2) || !cont(3)) return false;
    cp = (std::uint32_t(c & 0x07) << 18) | (std::uint32_t(p[i + 1] & 0x3F) << 12) |
         (std::uint32_t(p[i + 2] & 0x3F) << 6) | (p[i + 3] & 0x3F);
    if (cp < 0x10000 || cp > 0x10FFFF) return false;
    i += 4;
  } else {
    return false;
  }
  return true;
}

// Decodes well-formed UTF-8 into UTF-16 units (`out` holds n units: no sequence makes
// more units than bytes); false at the first malformed sequence. `max` is the largest
// unit written. ASCII goes four blocks at a time while it lasts; a block with another
// byte is widened whole, then its ASCII lead kept and the sequence decoded on its own.
// Plain stores throughout: non-temporal ones measured no faster for ASCII, and many
// times slower where a sequence puts plain and non-temporal stores into one line.
inline bool utf8_to_utf16(const unsigned char* p, std::size_t n, char16_t* out, std::size_t& written, char16_t& max) {
  std::size_t i = 0, o = 0;
  char16_t top = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 16 <= n) {
      const __m128i zero = _mm_setzero_si128();
      auto* at = reinterpret_cast<__m128i*>(out + o);
      for (; i + 64 <= n; i += 64, o += 64, at += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 48));
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
        _mm_storeu_si128(at, _mm_unpacklo_epi8(a, zero));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi8(a, zero));
        _mm_storeu_si128(at + 2, _mm_unpacklo_epi8(b, zero));
        _mm_storeu_si128(at + 3, _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(at + 4, _mm_unpacklo_epi8(c, zero));
        _mm_storeu_si128(at + 5, _mm_unpackhi_epi8(c, zero));
        _mm_storeu_si128(at + 6, _mm_unpacklo_epi8(d, zero));
        _mm_storeu_si128(at + 7, _mm_unpackhi_epi8(d, zero));
      }
      // Then single blocks, up to the one with another byte.
      bool found = false;
      for (; i + 16 <= n; i += 16, o += 16, at += 2) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        // There is room for the whole block: o <= i, and i + 16 <= n units.
        _mm_storeu_si128(at, _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(at + 1, _mm_unpackhi_epi8(bytes, zero));
        if (mask) {
          const unsigned k = static_cast<unsigned>(std::countr_zero(mask));
          i += k, o += k;
          found = true;
          break;
        }
      }
      if (!found) continue;  // the last few bytes, one at a time
    }
#else
    if (i + 16 <= n && ascii_word(p + i) && ascii_word(p + i + 8)) {
      for (int k = 0; k < 16; ++k) out[o + k] = p[i + k];
      i += 16, o += 16;
      continue;
    }
#endif
    if (p[i] < 0x80) {
      out[o++] = p[i++];
      continue;
    }
    std::uint32_t cp;
    if (!decode_sequence(p, n, i, cp)) return false;
    if (cp < 0x10000) {
      out[o++] = static_cast<char16_t>(cp);
      if (cp > top) top = static_cast<char16_t>(cp);
    } else {
      cp -= 0x10000;
      out[o++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      out[o++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      top = 0xFFFF;
    }
  }
  written = o;
  max = top;
  return true;
}

// Decodes well-formed UTF-8 whose characters all lie below U+0100 into one byte each;
// false at the first malformed sequence or larger character. `out` may be `p` itself:
// each byte lands at or before the bytes it comes from, which are read first.
inline bool utf8_to_latin1(const unsigned char* p, std::size_t n, char* out, std::size_t& written) {
  std::size_t i = 0, o = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 16 <= n) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bytes));
      if (mask == 0) {
        // The whole block was read before the store, which ends before p + i + 16.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), bytes);
        i += 16, o += 16;
        continue;
      }
      // The ASCII lead one byte at a time: a block store here could overwrite the
      // sequence still to be read.
      for (const std::size_t lead = i + static_cast<unsigned>(std::countr_zero(mask)); i < lead;) out[o++] = p[i++];
    }
#endif
    const unsigned char c = p[i];
    if (c < 0x80) {
      out[o++] = static_cast<char>(c);
      ++i;
      continue;
    }
    if ((c != 0xC2 && c != 0xC3) || i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
    out[o++] = static_cast<char>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
    i += 2;
  }
  written = o;
  return true;
}

// Units all below 0x100 to one byte each; `bytes` may be the units' own memory (each
// byte lands at or before the unit it comes from, and a unit is read before it is
// overwritten).
inline void narrow_to_latin1(const char16_t* units, std::size_t n, char* bytes) {
  std::size_t k = 0;
#if defined(__SSE2__)
  for (; k + 16 <= n; k += 16) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + k + 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + k), _mm_packus_epi16(a, b));
  }
#endif
  for (; k < n; ++k) bytes[k] = static_cast<char>(units[k]);
}

// UTF-16 units to UTF-8, eight ASCII units at a time; a lone surrogate becomes U+FFFD, as
// V8's own conversion does. `out` holds three bytes per unit. Answers the bytes written.
// With NormalizeNewlines, CR LF and lone CR come out as LF, as an HTML parser reads its
// input: done here, in the one pass that copies the text anyway.
template <bool NormalizeNewlines>
inline std::size_t utf16_to_utf8_as(const char16_t* in, std::size_t n, char* out) {
  std::size_t i = 0, o = 0;
  while (i < n) {
#if defined(__SSE2__)
    // Sixteen units at a time while they are ASCII (and no CR). A block with anything else
    // has its ASCII start copied on the way: all sixteen bytes are stored, but the ones
    // past that start are written again by what follows (`out` has three bytes per unit,
    // so the store stays inside it), and the unit that stopped the run is done below.
    while (i + 16 <= n) {
      const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8));
      const __m128i ascii_mask = _mm_set1_epi16(static_cast<short>(0xFF80));
      __m128i plain_lo = _mm_cmpeq_epi16(_mm_and_si128(lo, ascii_mask), _mm_setzero_si128());
      __m128i plain_hi = _mm_cmpeq_epi16(_mm_and_si128(hi, ascii_mask), _mm_setzero_si128());
      if constexpr (NormalizeNewlines) {
        plain_lo = _mm_andnot_si128(_mm_cmpeq_epi16(lo, _mm_set1_epi16('\r')), plain_lo);
        plain_hi = _mm_andnot_si128(_mm_cmpeq_epi16(hi, _mm_set1_epi16('\r')), plain_hi);
      }
      // One bit per unit.
      const auto plain = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_packs_epi16(plain_lo, plain_hi)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(lo, hi));
      if (plain == 0xFFFF) {
        i += 16, o += 16;
        continue;
      }
      const auto run = static_cast<std::size_t>(std::countr_one(plain));
      i += run, o += run;
      break;
    }
    if (i == n) break;
    if (i + 8 <= n) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      __m128i plain = _mm_cmpeq_epi16(high, _mm_setzero_si128());
      if constexpr (NormalizeNewlines) plain = _mm_andnot_si128(_mm_cmpeq_epi16(units, _mm_set1_epi16('\r')), plain);
      if (_mm_movemask_epi8(plain) == 0xFFFF) {  // all below 0x80 (and no CR)
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(units, units));
        i += 8, o += 8;
        continue;
      }
    }
#endif
    const std::uint32_t c = in[i++];
    if (c < 0x80) {
      if (NormalizeNewlines && c == '\r') {
        out[o++] = '\n';
        if (i < n && in[i] == '\n') ++i;
        continue;
      }
      out[o++] = static_cast<char>(c);
    } else if (c < 0x800) {
      out[o++] = static_cast<char>(0xC0 | (c >> 6));
      out[o++] = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDBFF && i < n && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
      const std::uint32_t cp = 0x10000 + ((c - 0xD800) << 10) + (in[i++] - 0xDC00);
      out[o++] = static_cast<char>(0xF0 | (cp >> 18));
      out[o++] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      const std::uint32_t cp = (c >= 0xD800 && c <= 0xDFFF) ? 0xFFFD : c;
      out[o++] = static_cast<char>(0xE0 | (cp >> 12));
      out[o++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out[o++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return o;
}
inline std::size_t utf16_to_utf8(const char16_t* in, std::size_t n, char* out) {
  return utf16_to_utf8_as<false>(in, n, out);
}

}  // namespace nc::text_forms
