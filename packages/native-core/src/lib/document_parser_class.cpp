// NativeDocumentParser: a document parse fed in pieces (parser/stream_parser.h), behind
// the JavaScript front in js/stream.js, which sniffs and decodes bytes, keeps surrogate
// pairs together and gives the errors their final form.
#include <memory>
#include <optional>
#include <string>

#include "lib/convert.h"
#include "lib/instance.h"
#include "lib/js_string.h"
#include "parser/stream_parser.h"

namespace nc::napi {
namespace {

constexpr const char* unwrap_parser_message =
    "Failed to unwrap exclusive reference of `NativeDocumentParser` type from napi value";

void finalize_parser(napi_env, void* data, void*) { delete static_cast<parser::StreamParser*>(data); }

// `this` as a parser still open, or nullptr after throwing.
parser::StreamParser* open_parser(napi_env env, napi_callback_info info, std::size_t& argc, napi_value* argv) {
  napi_value self = nullptr;
  napi_status s = napi_get_cb_info(env, info, &argc, argv, &self, nullptr);
  if (s != napi_ok) {
    fail(env, s, "Failed to read the call's arguments");
    return nullptr;
  }
  void* data = nullptr;
  s = napi_unwrap(env, self, &data);
  if (s != napi_ok || data == nullptr) {
    throw_error(env, JsError{std::string(status_name(s == napi_ok ? napi_invalid_arg : s)), unwrap_parser_message});
    return nullptr;
  }
  auto* p = static_cast<parser::StreamParser*>(data);
  if (p->finished()) {
    throw_error(env, JsError{"GenericFailure", "write after end"});
    return nullptr;
  }
  return p;
}

napi_value construct(napi_env env, napi_callback_info info) noexcept {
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
  auto p = std::make_unique<parser::StreamParser>(discard_bom);
  const napi_status s = napi_wrap(env, self, p.get(), finalize_parser, nullptr, nullptr);
  if (s != napi_ok) return fail(env, s, "Failed to initialize class `NativeDocumentParser`");
  p.release();
  return self;
}

// write(text): the next piece of the document, a string.
napi_value write(napi_env env, napi_callback_info info) noexcept {
  std::size_t argc = 1;
  napi_value argv[1];
  parser::StreamParser* p = open_parser(env, info, argc, argv);
  if (!p) return nullptr;
  TextBuffer text;
  if (read_js_string(env, argv[0], text)) {
    p->write(text.view());
    return nullptr;
  }
  ArgState state;
  auto plain = ArgConverter<std::string>::convert(env, argv[0], state);
  if (!plain) {
    throw_error(env, plain.error());
    return nullptr;
  }
  p->write(*plain);
  return nullptr;
}

// end(): the finished NativeDocument.
napi_value end(napi_env env, napi_callback_info info) noexcept {
  std::size_t argc = 0;
  parser::StreamParser* p = open_parser(env, info, argc, nullptr);
  if (!p) return nullptr;
  auto store = p->finish();
  if (!store) {
    throw_error(env, to_napi_error(store.error()));
    return nullptr;
  }
  return wrap_new_document(env, std::make_unique<NativeDocument>(std::move(*store)));
}

// retainedBytes(): input bytes held that no token has been made of yet.
napi_value retained_bytes(napi_env env, napi_callback_info info) noexcept {
  napi_value self = nullptr;
  void* data = nullptr;
  napi_value out = nullptr;
  if (napi_get_cb_info(env, info, nullptr, nullptr, &self, nullptr) != napi_ok) return nullptr;
  if (napi_unwrap(env, self, &data) != napi_ok || data == nullptr) {
    throw_error(env, JsError{"InvalidArg", unwrap_parser_message});
    return nullptr;
  }
  const std::size_t n = static_cast<parser::StreamParser*>(data)->retained_bytes();
  if (napi_create_double(env, static_cast<double>(n), &out) != napi_ok) return nullptr;
  return out;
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
  if (s == napi_ok) s = napi_set_named_property(env, exports, "NativeDocumentParser", cls);
  return s;
}

}  // namespace nc::napi
