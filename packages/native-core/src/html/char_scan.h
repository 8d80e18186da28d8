// char_scan.h: bulk byte scans for the tokenizer's hot loops. Text runs, attribute
// values and comments are skipped eight bytes at a time (SWAR) up to the first byte
// that needs a state's attention, instead of one state-switch step per byte.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>  // part of the x86-64 baseline: no -march flag needed
#endif

namespace html {

// High bit set in every byte of `word` equal to b. Exact for the lowest such byte,
// which is all the scans use (borrows only travel upwards).
constexpr std::uint64_t byte_hits(std::uint64_t word, unsigned char b) {
  constexpr std::uint64_t ones = 0x0101010101010101ull, highs = ones << 7;
  const std::uint64_t x = word ^ (ones * b);  // bytes equal to b become zero
  return (x - ones) & ~x & highs;
}

inline std::uint64_t load8(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// First byte in [p, end) equal to one of Stops, or end. Sixteen bytes a step where SSE2
// is there (every x86-64), then eight (SWAR), then one; never reads past end.
template <unsigned char... Stops>
inline const char* scan_to(const char* p, const char* end) {
#if defined(__SSE2__)
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i hits = _mm_setzero_si128();
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Stops))))), ...);
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits))) return p + std::countr_zero(mask);
  }
#endif
  for (; end - p >= 8; p += 8) {
    const std::uint64_t w = load8(p);
    if (const std::uint64_t hit = (byte_hits(w, Stops) | ...)) return p + std::countr_zero(hit) / 8;
  }
  while (p != end && ((static_cast<unsigned char>(*p) != Stops) && ...)) ++p;
  return p;
}

// A 256-entry class table: `table[c]` is true for bytes that end a run.
struct ByteClass {
  bool stop[256] = {};
};

// First byte in [p, end) whose class marks it as a stop, or end. For short runs (tag and
// attribute names) a table beats SWAR.
inline const char* scan_class(const char* p, const char* end, const ByteClass& cls) {
  while (p != end && !cls.stop[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// Tag, attribute and DOCTYPE names: the first byte of [p, end) that `cls` stops at, where
// `cls` stops at the bytes <= 0x20 it names, at A-Z (which need lowercasing) and at Extra.
// The vector step flags every byte <= 0x20 and A-Z and Extra, then confirms with the table.
template <unsigned char... Extra>
inline const char* scan_name(const char* p, const char* end, const ByteClass& cls) {
#if defined(__SSE2__)
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i space = _mm_set1_epi8(0x20);
    __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(v, space), v);  // v <= 0x20
    const __m128i from_a = _mm_sub_epi8(v, _mm_set1_epi8('A'));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(from_a, _mm_set1_epi8(25)), from_a));  // A-Z
    ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(Extra))))), ...);
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask == 0) {
      p += 16;
      continue;
    }
    const char* q = p + std::countr_zero(mask);
    if (cls.stop[static_cast<unsigned char>(*q)]) return q;
    p = q + 1;  // a control byte the class lets through
  }
#endif
  return scan_class(p, end, cls);
}

constexpr bool is_ascii_alpha(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
constexpr bool is_ascii_digit(unsigned char c) { return static_cast<unsigned char>(c - '0') < 10; }
constexpr bool is_ascii_alphanumeric(unsigned char c) { return is_ascii_alpha(c) || is_ascii_digit(c); }
constexpr bool is_ascii_upper(unsigned char c) { return static_cast<unsigned char>(c - 'A') < 26; }
constexpr bool is_ascii_hex_digit(unsigned char c) {
  return is_ascii_digit(c) || static_cast<unsigned char>((c | 0x20) - 'a') < 6;
}
// The tokenizer's whitespace: tab, LF, FF, space (CR is gone after preprocessing).
constexpr bool is_tokenizer_whitespace(unsigned char c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
constexpr char to_ascii_lower(char c) {
  return is_ascii_upper(static_cast<unsigned char>(c)) ? static_cast<char>(c | 0x20) : c;
}

}  // namespace html
