// The module's exported functions besides the NativeDocument class.
#include <memory>
#include <new>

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
  // One pass over the string: a UTF-16 unit never needs more than three UTF-8 bytes, so a
  // buffer of three bytes per unit (untouched beyond what is written) takes it whole,
  // without first measuring its UTF-8 length.
  std::size_t units = 0;
  if (napi_get_value_string_utf16(env, argv[0], nullptr, 0, &units) != napi_ok) {
    ArgState state;
    throw_error(env, ArgConverter<std::string>::convert(env, argv[0], state).error());
    return nullptr;
  }
  std::size_t capacity = 3 * units + 1;
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[capacity]);
  if (!buffer) {
    // Too much to reserve at once for a huge text: measure first, then take it exactly.
    if (napi_get_value_string_utf8(env, argv[0], nullptr, 0, &capacity) != napi_ok ||
        !(buffer = std::unique_ptr<char[]>(new (std::nothrow) char[++capacity])))
      return fail(env, napi_generic_failure, "Failed to allocate memory for the HTML text");
  }
  std::size_t length = 0;
  const napi_status read = napi_get_value_string_utf8(env, argv[0], buffer.get(), capacity, &length);
  if (read != napi_ok) return fail(env, read, "Failed to read the HTML text");
  auto store = parser::parse_html_document(std::string_view(buffer.get(), length));
  buffer.reset();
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
