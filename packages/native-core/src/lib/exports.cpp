// The module's exported functions besides the NativeDocument class.
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>
#include <string>

#include "lib/async_parse.h"
#include "lib/instance.h"
#include "lib/invoke.h"
#include "lib/js_string.h"
#include "lib/parse_defaults.h"
#include "lib/views.h"
#include "parser/document_parser.h"

namespace nc::napi {
namespace {

// parseHtmlDocumentNative(html): a new NativeDocument holding the parsed document.
napi_value parse_html_document(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];  // a missing argument reads as undefined
  if (!ok(env, napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr), "Failed to read the call's arguments"))
    return nullptr;
  TextBuffer text;
  std::optional<std::string> converted;
  std::string_view html;
  html::ParseOptions options = document_parse_options();
  if (read_js_string(env, argv[0], text, /*normalize_newlines=*/true)) {
    html = text.view();
    options.newlines_normalized = true;
  } else {
    // Not a string (the ordinary conversion error says so), or too big to copy this way.
    ArgState state;
    auto plain = ArgConverter<std::string>::convert(env, argv[0], state);
    if (!plain) {
      throw_error(env, plain.error());
      return nullptr;
    }
    converted = std::move(*plain);
    html = *converted;
  }
  auto store = parser::parse_html_document(html, options);
  text.data.reset();
  converted.reset();
  if (!store) {
    throw_error(env, to_napi_error(store.error()));
    return nullptr;
  }
  return wrap_new_document(env, std::make_unique<NativeDocument>(std::move(*store)));
}

// A parse fails cleanly: nothing but the new document has changed.
napi_value parse_html_document_native(napi_env env, napi_callback_info info) noexcept {
  try {
    return parse_html_document(env, info);
  } catch (const std::bad_alloc&) {
    return throw_out_of_memory(env);
  } catch (const std::length_error&) {
    return throw_out_of_memory(env);
  }
}

constexpr ExportedFunction functions[] = {
    {"_parseAsyncAppend", &parse_async_append, "Failed to register function `_parseAsyncAppend`"},
    {"_parseAsyncCancel", &parse_async_cancel, "Failed to register function `_parseAsyncCancel`"},
    {"_parseAsyncCreate", &parse_async_create, "Failed to register function `_parseAsyncCreate`"},
    {"_parseAsyncRun", &parse_async_run, "Failed to register function `_parseAsyncRun`"},
    {"_parseAsyncOnce", &parse_async_once, "Failed to register function `_parseAsyncOnce`"},
    {"_parseDocument", &parse_document, "Failed to register function `_parseDocument`"},
    {"_treeViewBuffers", &tree_view_buffers, "Failed to register function `_treeViewBuffers`"},
    {"parseHtmlDocumentNative", &parse_html_document_native,
     "Failed to register function `parse_html_document_native`"},
};

}  // namespace

std::span<const ExportedFunction> exported_functions() { return functions; }

}  // namespace nc::napi
