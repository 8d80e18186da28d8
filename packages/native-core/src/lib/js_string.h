// js_string.h: UTF-8 text to a JavaScript string and back, fast.
// napi_create_string_utf8 runs V8's general UTF-8 decoder, several times slower per byte
// than the copy napi_create_string_latin1 makes. Most results (serialized pages, text)
// are ASCII or nearly so, so: ASCII goes in as Latin-1 as it is; other well-formed UTF-8
// is decoded here, eight ASCII bytes at a time, into Latin-1 when every character fits
// (V8 then keeps a one-byte string) or into UTF-16. Anything malformed is left to V8's
// decoder, which replaces bad sequences.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nc::napi {

namespace detail {

// Scratch space for the UTF-16 form, kept per thread: large results would otherwise take
// fresh pages (and the kernel's zeroing of them) on every call.
// nullptr when the memory cannot be had.
inline char16_t* scratch_units(std::size_t n) {
  thread_local std::unique_ptr<char16_t[]> buffer;
  thread_local std::size_t capacity = 0;
  if (n > capacity) {
    buffer.reset();
    capacity = 0;
    buffer.reset(new (std::nothrow) char16_t[n + n / 4]);
    if (!buffer) return nullptr;
    capacity = n + n / 4;
  }
  return buffer.get();
}

inline bool ascii_word(const unsigned char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ull) == 0;
}

// Length of the leading ASCII run.
inline std::size_t ascii_prefix(const unsigned char* p, std::size_t n) {
  std::size_t i = 0;
  while (i + 8 <= n && ascii_word(p + i)) i += 8;
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// Decodes well-formed UTF-8 into UTF-16 units; false at the first malformed sequence
// (overlong forms, surrogates, values above U+10FFFF, truncation). `max` collects the
// largest code unit written.
inline bool utf8_to_utf16(const unsigned char* p, std::size_t n, char16_t* out, std::size_t& written,
                          char16_t& max) {
  std::size_t i = 0, o = 0;
  char16_t top = 0;
  while (i < n) {
    if (i + 16 <= n) {
#if defined(__SSE2__)
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      if (_mm_movemask_epi8(bytes) == 0) {
        const __m128i zero = _mm_setzero_si128();
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + o + 8), _mm_unpackhi_epi8(bytes, zero));
        i += 16, o += 16;
        continue;
      }
#else
      if (ascii_word(p + i) && ascii_word(p + i + 8)) {
        for (int k = 0; k < 16; ++k) out[o + k] = p[i + k];
        i += 16, o += 16;
        continue;
      }
#endif
    }
    const unsigned char c = p[i];
    if (c < 0x80) {
      out[o++] = c;
      ++i;
      continue;
    }
    auto cont = [&](std::size_t k) { return i + k < n && (p[i + k] & 0xC0) == 0x80; };
    std::uint32_t cp;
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

// UTF-16 units to UTF-8, eight ASCII units at a time; a lone surrogate becomes U+FFFD, as
// V8's own conversion does. `out` holds three bytes per unit. Answers the bytes written.
inline std::size_t utf16_to_utf8(const char16_t* in, std::size_t n, char* out) {
  std::size_t i = 0, o = 0;
  while (i < n) {
#if defined(__SSE2__)
    if (i + 8 <= n) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m128i high = _mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xFF80)));
      if (_mm_movemask_epi8(_mm_cmpeq_epi16(high, _mm_setzero_si128())) == 0xFFFF) {  // all below 0x80
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + o), _mm_packus_epi16(units, units));
        i += 8, o += 8;
        continue;
      }
    }
#endif
    const std::uint32_t c = in[i++];
    if (c < 0x80) {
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

}  // namespace detail

// A JavaScript string's text as UTF-8, into `out` (resized to fit). V8 hands out UTF-16
// with a plain copy (widening one-byte strings), far faster than its UTF-8 writer; the
// transcoding here then costs little for mostly-ASCII text. False when the value is not
// a string or the memory cannot be had; the caller falls back to napi_get_value_string_utf8.
template <typename Buffer>
bool read_js_string(napi_env env, napi_value value, Buffer& out) {
  std::size_t units = 0;
  if (napi_get_value_string_utf16(env, value, nullptr, 0, &units) != napi_ok) return false;
  // The UTF-16 form lives only until it is transcoded: the per-thread scratch serves.
  char16_t* wide = detail::scratch_units(units + 1);
  if (!wide || !out.allocate(3 * units + 1)) return false;
  std::size_t copied = 0;
  if (napi_get_value_string_utf16(env, value, wide, units + 1, &copied) != napi_ok) return false;
  out.size = detail::utf16_to_utf8(wide, copied, out.data.get());
  return true;
}

// An owned byte buffer that is never zero-filled.
struct TextBuffer {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;
  bool allocate(std::size_t n) {
    data.reset(new (std::nothrow) char[n]);
    return data != nullptr;
  }
  [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};

// A JavaScript string holding `text` (UTF-8); the status of the Node-API call that made it.
inline napi_status create_js_string(napi_env env, std::string_view text, napi_value* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  const std::size_t ascii = detail::ascii_prefix(p, n);
  if (ascii == n) return napi_create_string_latin1(env, text.data(), n, out);
  // Every UTF-8 byte makes at most one UTF-16 unit.
  char16_t* units = detail::scratch_units(n);
  if (!units) return napi_create_string_utf8(env, text.data(), n, out);
  std::size_t written = 0;
  char16_t max = 0;
  // The ASCII prefix is decoded again with the rest: the widening loop is fast.
  if (!detail::utf8_to_utf16(p, n, units, written, max)) return napi_create_string_utf8(env, text.data(), n, out);
  if (max <= 0xFF) {
    // Narrow in place: the Latin-1 bytes take the first half of the same buffer.
    auto* bytes = reinterpret_cast<char*>(units);
    for (std::size_t k = 0; k < written; ++k) bytes[k] = static_cast<char>(units[k]);
    return napi_create_string_latin1(env, bytes, written, out);
  }
  return napi_create_string_utf16(env, units, written, out);
}

}  // namespace nc::napi
