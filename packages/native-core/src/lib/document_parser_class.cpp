// _DocumentParser (class NativeDocumentParser): a document parse fed in pieces
// (parser/stream_parser.h), behind the JavaScript front in js/stream.js, which sniffs the
// encoding, decodes legacy encodings, keeps surrogate pairs together and gives the errors
// their final form. UTF-8 bytes are repaired here (utf8_input.h), a sequence cut by the
// end of a piece waiting for the next one.
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "lib/convert.h"
#include "lib/instance.h"
#include "lib/js_string.h"
#include "lib/utf8_input.h"
#include "parser/stream_parser.h"

namespace nc::napi {
namespace {

constexpr const char* unwrap_parser_message =
    "Failed to unwrap exclusive reference of `NativeDocumentParser` type from napi value";

struct ParserBox {
  explicit ParserBox(bool discard_bom) { parser.emplace(discard_bom); }
  // Empty once a write or the end ran out of memory: the half-made document is dropped.
  std::optional<parser::StreamParser> parser;
  // The start of a UTF-8 sequence that the last byte piece ended inside.
  unsigned char tail[4] = {};
  std::size_t tail_size = 0;
  std::string repaired;  // scratch for pieces holding ill-formed bytes

  // The piece as well-formed UTF-8, less a cut sequence at its end, which is kept for
  // the next piece (or, at the end, read as the one U+FFFD it then is).
  void write_bytes(const unsigned char* p, std::size_t n, bool last) {
    std::string joined;
    if (tail_size) {
      joined.assign(reinterpret_cast<const char*>(tail), tail_size);
      if (n) joined.append(reinterpret_cast<const char*>(p), n);
      p = reinterpret_cast<const unsigned char*>(joined.data());
      n = joined.size();
      tail_size = 0;
    }
    if (!last) {
      // A lead byte among the last three whose sequence the end cuts short (and nothing
      // else has made ill-formed yet) waits.
      for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        const std::size_t at = n - back;
        if (p[at] < 0x80) break;
        if (p[at] < 0xC2 || p[at] > 0xF4) {
          if (p[at] < 0xC0) continue;  // a continuation byte: its lead may be further back
          break;
        }
        std::size_t bad = 0;
        if (utf8_input::sequence_length(p, n, at, bad) == 0 && bad == back) {
          std::memcpy(tail, p + at, back);
          tail_size = back;
          n = at;
        }
        break;
      }
    }
    if (utf8_input::first_error(p, n) == n) return parser->write({reinterpret_cast<const char*>(p), n});
    repaired.resize(utf8_input::repair<false>(p, n, nullptr));
    utf8_input::repair<true>(p, n, repaired.data());
    parser->write(repaired);
  }
};

void finalize_parser(napi_env, void* data, void*) { delete static_cast<ParserBox*>(data); }

// `this` as a parser still open, or nullptr after throwing.
ParserBox* open_parser(napi_env env, napi_callback_info info, std::size_t& argc, napi_value* argv) {
  napi_value self = nullptr;
  if (!ok(env, napi_get_cb_info(env, info, &argc, argv, &self, nullptr), "Failed to read the call's arguments"))
    return nullptr;
  void* data = nullptr;
  const napi_status s = napi_unwrap(env, self, &data);
  if (s != napi_ok || data == nullptr) {
    fail(env, s == napi_ok ? napi_invalid_arg : s, unwrap_parser_message);
    return nullptr;
  }
  auto* p = static_cast<ParserBox*>(data);
  if (!p->parser) {
    throw_out_of_memory(env);
    return nullptr;
  }
  if (p->parser->finished()) {
    throw_error(env, JsError{"GenericFailure", "write after end"});
    return nullptr;
  }
  return p;
}

static napi_value construct_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];
  napi_value self = nullptr;
  if (napi_get_cb_info(env, info, &argc, argv, &self, nullptr) != napi_ok) return nullptr;
  bool discard_bom = true;
  if (argc >= 1 && !is_absent(env, argv[0])) {
    const napi_status s = napi_get_value_bool(env, argv[0], &discard_bom);
    if (s != napi_ok) {
      throw_error(env, conversion_error(env, s, argv[0], "bool"));
      return nullptr;
    }
  }
  auto p = std::make_unique<ParserBox>(discard_bom);
  if (!ok(env, napi_wrap(env, self, p.get(), finalize_parser, nullptr, nullptr),
          "Failed to initialize class `NativeDocumentParser`"))
    return nullptr;
  p.release();
  return self;
}
napi_value construct(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<construct_steps>(env, info);
}

// write(piece): the next piece of the document, a string or a Uint8Array of UTF-8.
napi_value write_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];
  ParserBox* p = open_parser(env, info, argc, argv);
  if (!p) return nullptr;
  bool typed = false;
  if (argc >= 1 && napi_is_typedarray(env, argv[0], &typed) == napi_ok && typed) {
    napi_typedarray_type kind;
    std::size_t length = 0;
    void* data = nullptr;
    if (napi_get_typedarray_info(env, argv[0], &kind, &length, &data, nullptr, nullptr) == napi_ok &&
        kind == napi_uint8_array) {
      p->write_bytes(static_cast<const unsigned char*>(data), data ? length : 0, false);  // detached: none
      return nullptr;
    }
  }
  TextBuffer text;
  if (read_js_string(env, argv[0], text)) {
    p->parser->write(text.view());
    return nullptr;
  }
  ArgState state;
  auto plain = ArgConverter<std::string>::convert(env, argv[0], state);
  if (!plain) {
    throw_error(env, plain.error());
    return nullptr;
  }
  p->parser->write(*plain);
  return nullptr;
}

// end(characterSet?): the finished NativeDocument, answering characterSet() with the
// name given (UTF-8 when none is).
napi_value end_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];
  ParserBox* p = open_parser(env, info, argc, argv);
  if (!p) return nullptr;
  std::string character_set = "UTF-8";
  if (argc >= 1 && !is_absent(env, argv[0])) {
    ArgState state;
    auto name = ArgConverter<std::string>::convert(env, argv[0], state);
    if (!name) {
      throw_error(env, name.error());
      return nullptr;
    }
    character_set = std::move(*name);
  }
  if (p->tail_size) p->write_bytes(nullptr, 0, true);
  auto store = p->parser->finish();
  if (!store) {
    throw_error(env, to_napi_error(store.error()));
    return nullptr;
  }
  auto doc = std::make_unique<NativeDocument>(std::move(*store));
  doc->character_set = std::move(character_set);
  return wrap_new_document(env, std::move(doc));
}

// Allocation failure in a write or at the end: the parse fails cleanly. The parser's
// half-made document is dropped, this call and every later one throw "out of memory".
template <napi_value (*Steps)(napi_env, napi_callback_info)>
napi_value guarded(napi_env env, napi_callback_info info) noexcept {
  try {
    return Steps(env, info);
  } catch (const std::bad_alloc&) {
  } catch (const std::length_error&) {
  }
  napi_value self = nullptr;
  void* data = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) == napi_ok &&
      napi_unwrap(env, self, &data) == napi_ok && data) {
    auto* box = static_cast<ParserBox*>(data);
    box->parser.reset();
    box->tail_size = 0;
    std::string().swap(box->repaired);
  }
  return throw_out_of_memory(env);
}
napi_value write(napi_env env, napi_callback_info info) noexcept { return guarded<write_steps>(env, info); }
napi_value end(napi_env env, napi_callback_info info) noexcept { return guarded<end_steps>(env, info); }

// retainedBytes(): input bytes held that no token has been made of yet.
static napi_value retained_bytes_steps(napi_env env, napi_callback_info info) {
  napi_value self = nullptr;
  void* data = nullptr;
  napi_value out = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) != napi_ok) return nullptr;
  if (napi_unwrap(env, self, &data) != napi_ok || data == nullptr) {
    throw_error(env, JsError{"InvalidArg", unwrap_parser_message});
    return nullptr;
  }
  const auto* box = static_cast<ParserBox*>(data);
  const std::size_t n = (box->parser ? box->parser->retained_bytes() : 0) + box->tail_size;
  if (napi_create_double(env, static_cast<double>(n), &out) != napi_ok) return nullptr;
  return out;
}
napi_value retained_bytes(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<retained_bytes_steps>(env, info);
}

}  // namespace

napi_status export_document_parser(napi_env env, napi_value exports) {
  const napi_property_descriptor methods[] = {
      {"end", nullptr, &end, nullptr, nullptr, nullptr, napi_default_method, nullptr},
      {"retainedBytes", nullptr, &retained_bytes, nullptr, nullptr, nullptr, napi_default_method, nullptr},
      {"write", nullptr, &write, nullptr, nullptr, nullptr, napi_default_method, nullptr},
  };
  napi_value cls = nullptr;
  napi_status s = napi_define_class(env, "NativeDocumentParser", NAPI_AUTO_LENGTH, construct, nullptr,
                                    std::size(methods), methods, &cls);
  // A '_' helper of the loader: index.js keeps it off the package's exports.
  if (s == napi_ok) s = napi_set_named_property(env, exports, "_DocumentParser", cls);
  return s;
}

}  // namespace nc::napi
