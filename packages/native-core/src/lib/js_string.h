// js_string.h: UTF-8 text to a JavaScript string and back, fast.
// napi_create_string_utf8 runs V8's general UTF-8 decoder, several times slower per byte
// than the copy napi_create_string_latin1 makes. Most results (serialized pages, text)
// are ASCII or nearly so, so: ASCII goes in as Latin-1 as it is; other well-formed UTF-8
// is decoded here (serializer/text_forms.h), sixteen ASCII bytes at a time, into Latin-1
// when every character fits (V8 then keeps a one-byte string) or into UTF-16. Anything
// malformed is left to V8's decoder, which replaces bad sequences. Results of 8 KiB and
// more become external strings (below).
#pragma once

#include <node_api.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#if defined(__unix__) || defined(__APPLE__)
#include <dlfcn.h>
#endif

#include "node/retention.h"
#include "serializer/output_buffer.h"
#include "serializer/text_forms.h"

namespace nc::napi {

namespace detail {

// Scratch space for the UTF-16 form, kept per thread: large results would otherwise take
// fresh pages (and the kernel's zeroing of them) on every call. A buffer grown past its
// cap (node/retention.h) by one huge text is given back at the next call that fits under
// that, so it does not pin its memory for good.
// nullptr when the memory cannot be had.
inline char16_t* scratch_units(std::size_t n) {
  constexpr std::size_t keep = retention::utf16_scratch_units;
  thread_local std::unique_ptr<char16_t[]> buffer;
  thread_local std::size_t capacity = 0;
  if (n > capacity || (capacity > keep && n <= keep)) {
    buffer.reset();
    capacity = 0;
    buffer.reset(new (std::nothrow) char16_t[n + n / 4]);
    if (!buffer) return nullptr;
    capacity = n + n / 4;
  }
  return buffer.get();
}

}  // namespace detail

// A JavaScript string's text as UTF-8, into `out` (resized to fit). V8 hands out UTF-16
// with a plain copy (widening one-byte strings), far faster than its UTF-8 writer; the
// transcoding here then costs little for mostly-ASCII text. False when the value is not
// a string or the memory cannot be had; the caller falls back to napi_get_value_string_utf8.
// With `normalize_newlines`, CR LF and lone CR are read as LF (for the HTML parser).
template <typename Buffer>
bool read_js_string(napi_env env, napi_value value, Buffer& out, bool normalize_newlines = false) {
  std::size_t units = 0;
  if (napi_get_value_string_utf16(env, value, nullptr, 0, &units) != napi_ok) return false;
  // The UTF-16 form lives only until it is transcoded: the per-thread scratch serves.
  char16_t* wide = detail::scratch_units(units + 1);
  if (!wide || !out.allocate(3 * units + 1)) return false;
  std::size_t copied = 0;
  if (napi_get_value_string_utf16(env, value, wide, units + 1, &copied) != napi_ok) return false;
  out.size = normalize_newlines ? text_forms::utf16_to_utf8_as<true>(wide, copied, out.data.get())
                                : text_forms::utf16_to_utf8(wide, copied, out.data.get());
  return true;
}

namespace detail {

// The block of the last input buffer released on this thread, kept for the next one. An
// input lives only for its parse, and a block this large taken and freed on every parse
// is among the dearest the allocator serves: a fresh mapping (faulted in and zeroed page
// by page) until the allocator raises its mapping threshold, and after that a search of
// a heap that documents freed in batches have fragmented. Only the pages a parse wrote
// are resident, so a block sized for the worst case costs no more than one sized for
// the text. A block past its cap (node/retention.h) is not kept.
struct SpareInput {
  static constexpr std::size_t keep_bytes = retention::input_block_bytes;
  char* data = nullptr;
  std::size_t capacity = 0;
  SpareInput() = default;
  SpareInput(const SpareInput&) = delete;
  SpareInput& operator=(const SpareInput&) = delete;
  ~SpareInput() { delete[] data; }
};
inline SpareInput& spare_input() {
  thread_local SpareInput spare;
  return spare;
}

// Gives a released input block to the thread's spare slot when it is larger than the one
// kept there (and not too large), else frees it.
struct ReleaseInput {
  std::size_t capacity = 0;
  void operator()(char* p) const noexcept {
    SpareInput& spare = spare_input();
    if (capacity > SpareInput::keep_bytes || capacity <= spare.capacity) {
      delete[] p;
      return;
    }
    delete[] spare.data;
    spare.data = p;
    spare.capacity = capacity;
  }
};

}  // namespace detail

// An owned byte buffer that is never zero-filled, drawn from and given back to the
// thread's spare block.
struct TextBuffer {
  std::unique_ptr<char[], detail::ReleaseInput> data;
  std::size_t size = 0;
  bool allocate(std::size_t n) {
    data.reset();
    detail::SpareInput& spare = detail::spare_input();
    if (spare.data && spare.capacity >= n) {
      data = std::unique_ptr<char[], detail::ReleaseInput>(spare.data, detail::ReleaseInput{spare.capacity});
      spare.data = nullptr;
      spare.capacity = 0;
      return true;
    }
    data = std::unique_ptr<char[], detail::ReleaseInput>(new (std::nothrow) char[n], detail::ReleaseInput{n});
    return data != nullptr;
  }
  [[nodiscard]] std::string_view view() const { return {data.get(), size}; }
};

// A JavaScript string holding `text` (UTF-8) that is not all ASCII, decoded here.
inline napi_status create_decoded_js_string(napi_env env, std::string_view text, napi_value* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Every UTF-8 byte makes at most one UTF-16 unit.
  char16_t* units = detail::scratch_units(n);
  if (!units) return napi_create_string_utf8(env, text.data(), n, out);
  std::size_t written = 0;
  char16_t max = 0;
  if (!text_forms::utf8_to_utf16(p, n, units, written, max)) return napi_create_string_utf8(env, text.data(), n, out);
  if (max <= 0xFF) {
    // Narrow in place: the Latin-1 bytes take the first half of the same buffer.
    auto* bytes = reinterpret_cast<char*>(units);
    text_forms::narrow_to_latin1(units, written, bytes);
    return napi_create_string_latin1(env, bytes, written, out);
  }
  return napi_create_string_utf16(env, units, written, out);
}

// A JavaScript string holding `text` (UTF-8); the status of the Node-API call that made it.
inline napi_status create_js_string(napi_env env, std::string_view text, napi_value* out) {
  if (text_forms::is_ascii(reinterpret_cast<const unsigned char*>(text.data()), text.size()))
    return napi_create_string_latin1(env, text.data(), text.size(), out);
  return create_decoded_js_string(env, text, out);
}

// --- large results: external strings ---------------------------------------------------
// V8 copies a string into its heap, and one of more than 128 KiB goes to its large-object
// space, which maps fresh pages for every such string and unmaps them after collection:
// the page faults and the kernel's zeroing cost several times the copy itself. Smaller
// copies cost too: from about 8 KiB on, handing the bytes over measures faster than the
// copy and the collections of V8's young space it brings. Node's external strings
// (Node-API 10; experimental in Node 20) let V8 keep our own malloc'd characters
// instead. They are looked up at run time, so the add-on still loads on a Node without
// them and then copies as before.
//
// Memory stays bounded: each external string's bytes are reported to V8 as external
// memory (napi_adjust_external_memory), so V8 collects once enough is outstanding, and
// the finalizer frees them inside that collection. Should finalizers ever be put off
// (a Node that defers them to the event loop), the bytes not yet finalized are capped
// and results past the cap are copied again.
namespace detail {

using ExternalLatin1 = napi_status (*)(napi_env, char*, std::size_t, napi_finalize, void*, napi_value*, bool*);
using ExternalUtf16 = napi_status (*)(napi_env, char16_t*, std::size_t, napi_finalize, void*, napi_value*, bool*);

struct ExternalStrings {
  ExternalLatin1 latin1 = nullptr;
  ExternalUtf16 utf16 = nullptr;
};

inline const ExternalStrings& external_strings() {
  static const ExternalStrings found = [] {
    ExternalStrings f;
#if defined(__unix__) || defined(__APPLE__)
    f.latin1 = reinterpret_cast<ExternalLatin1>(dlsym(RTLD_DEFAULT, "node_api_create_external_string_latin1"));
    f.utf16 = reinterpret_cast<ExternalUtf16>(dlsym(RTLD_DEFAULT, "node_api_create_external_string_utf16"));
#endif
    return f;
  }();
  return found;
}

// Strings of fewer bytes are copied: there the copy costs less than the hand-over.
inline constexpr std::size_t external_min_bytes = std::size_t{8} << 10;
// Far below V8's longest string, so creation cannot fail for length.
inline constexpr std::size_t external_max_bytes = std::size_t{1} << 28;
// Bytes handed to V8 and not yet finalized, at most.
inline constexpr std::size_t external_cap_bytes = std::size_t{256} << 20;
inline std::atomic<std::size_t> external_outstanding{0};

inline void release_external(napi_env env, void* data, void* hint) {
  const auto bytes = reinterpret_cast<std::uintptr_t>(hint);
  std::free(data);
  external_outstanding.fetch_sub(bytes, std::memory_order_relaxed);
  std::int64_t total = 0;
  // env is null while an environment is torn down; there is nothing to report to then.
  if (env) (void)napi_adjust_external_memory(env, -static_cast<std::int64_t>(bytes), &total);
}

// Whether a result of `bytes` may go out as an external string; if so it is counted.
inline bool reserve_external(napi_env env, std::size_t bytes) {
  if (bytes < external_min_bytes || bytes > external_max_bytes) return false;
  if (external_outstanding.load(std::memory_order_relaxed) + bytes > external_cap_bytes) return false;
  external_outstanding.fetch_add(bytes, std::memory_order_relaxed);
  std::int64_t total = 0;
  (void)napi_adjust_external_memory(env, static_cast<std::int64_t>(bytes), &total);
  return true;
}

inline void unreserve_external(napi_env env, std::size_t bytes) {
  release_external(env, nullptr, reinterpret_cast<void*>(bytes));
}

// Hands `data` (malloc'd, `bytes` long) to V8. When V8 copied it instead, the finalizer
// has already run. On failure nothing was taken, and the memory is freed here.
template <typename Create, typename Char>
napi_status hand_over(napi_env env, Create create, Char* data, std::size_t length, std::size_t bytes, napi_value* out) {
  bool copied = false;
  const napi_status s = create(env, data, length, &release_external, reinterpret_cast<void*>(bytes), out, &copied);
  if (s != napi_ok) {
    std::free(data);
    unreserve_external(env, bytes);
  }
  return s;
}

}  // namespace detail

// A JavaScript string holding the UTF-8 text in `text`. A large result may take the
// buffer's memory (the buffer is then left empty); otherwise it is copied. The buffer's
// top() byte, when its writer tracked it, says at once whether the text is ASCII, can
// only hold characters below U+0100 (no lead byte above C3), or may hold more.
inline napi_status create_js_string(napi_env env, serializer::OutputBuffer& text, napi_value* out) {
  const detail::ExternalStrings& ext = detail::external_strings();
  const std::size_t n = text.size();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::uint8_t top = text.top();
  const bool large = n >= detail::external_min_bytes / 2 && ext.latin1 && ext.utf16;
  if (top == serializer::OutputBuffer::unknown_top && !large) return create_js_string(env, text.view(), out);
  if (top < 0x80 || (top == serializer::OutputBuffer::unknown_top && text_forms::is_ascii(p, n))) {
    if (!large || !detail::reserve_external(env, n)) return napi_create_string_latin1(env, text.data(), n, out);
    return detail::hand_over(env, ext.latin1, text.release(), n, n, out);
  }
  if (top < 0xC4) {
    // Narrowed into other memory, so that malformed text still reaches V8's decoder as
    // it was: V8 keeps that memory for a large result, the per-thread scratch serves
    // for a small one.
    char* bytes =
        large ? static_cast<char*>(std::malloc(n ? n : 1)) : reinterpret_cast<char*>(detail::scratch_units(n / 2 + 1));
    if (!bytes) return create_js_string(env, text.view(), out);
    std::size_t written = 0;
    const bool narrowed = text_forms::utf8_to_latin1(p, n, bytes, written);
    if (!large || !narrowed || !detail::reserve_external(env, written)) {
      const napi_status s = narrowed ? napi_create_string_latin1(env, bytes, written, out)
                                     : napi_create_string_utf8(env, text.data(), n, out);
      if (large) std::free(bytes);
      return s;
    }
    if (auto* trimmed = static_cast<char*>(std::realloc(bytes, written ? written : 1))) bytes = trimmed;
    return detail::hand_over(env, ext.latin1, bytes, written, written, out);
  }
  if (!large) return create_decoded_js_string(env, text.view(), out);
  // Decoded straight into the memory V8 is to keep: at most one unit per byte.
  auto* units = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
  if (!units) return create_js_string(env, text.view(), out);
  std::size_t written = 0;
  char16_t max = 0;
  if (!text_forms::utf8_to_utf16(p, n, units, written, max)) {
    std::free(units);
    return napi_create_string_utf8(env, text.data(), n, out);
  }
  napi_status s;
  if (max <= 0xFF) {
    auto* bytes = reinterpret_cast<char*>(units);
    text_forms::narrow_to_latin1(units, written, bytes);
    if (detail::reserve_external(env, written)) {
      if (auto* trimmed = static_cast<char*>(std::realloc(bytes, written ? written : 1))) bytes = trimmed;
      return detail::hand_over(env, ext.latin1, bytes, written, written, out);
    }
    s = napi_create_string_latin1(env, bytes, written, out);
  } else {
    const std::size_t bytes = written * sizeof(char16_t);
    if (detail::reserve_external(env, bytes)) {
      if (auto* trimmed = static_cast<char16_t*>(std::realloc(units, bytes))) units = trimmed;
      return detail::hand_over(env, ext.utf16, units, written, bytes, out);
    }
    s = napi_create_string_utf16(env, units, written, out);
  }
  std::free(units);
  return s;
}

}  // namespace nc::napi
