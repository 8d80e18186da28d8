// The module's exported functions besides the NativeDocument class.
#include <memory>

#include "lib/instance.h"
#include "lib/invoke.h"
#include "parser/document_parser.h"

namespace nc::napi {
namespace {

// parseHtmlDocumentNative(html): a new NativeDocument holding the parsed document.
napi_value parse_html_document_native(napi_env env, napi_callback_info info) noexcept {
  std::size_t argc = 1;
  napi_value argv[1];  // a missing argument reads as undefined
  const napi_status s = napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr);
  if (s != napi_ok) return fail(env, s, "Failed to read the call's arguments");
  ArgState state;
  auto html = ArgConverter<std::string>::convert(env, argv[0], state);
  if (!html) {
    throw_error(env, html.error());
    return nullptr;
  }
  auto store = parser::parse_html_document(*html);
  if (!store) {
    throw_error(env, to_napi_error(store.error()));
    return nullptr;
  }
  return wrap_new_document(env, std::make_unique<NativeDocument>(std::move(*store)));
}

constexpr ExportedFunction functions[] = {
    {"parseHtmlDocumentNative", &parse_html_document_native,
     "Failed to register function `parse_html_document_native`"},
};

}  // namespace

std::span<const ExportedFunction> exported_functions() { return functions; }

}  // namespace nc::napi
