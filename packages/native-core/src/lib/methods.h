// methods.h: the table of NativeDocument methods, one row per JavaScript method,
// in ascending code-unit order of their names (the order they are registered in).
#pragma once

#include <node_api.h>

#include <span>
#include <string_view>

namespace nc::napi {

struct MethodEntry {
  std::string_view js_name;
  napi_callback callback;
};

std::span<const MethodEntry> method_table();

}  // namespace nc::napi
