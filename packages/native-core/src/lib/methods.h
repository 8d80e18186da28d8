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

// Methods added beside the 78: registered on the same prototype but not enumerable,
// so `for ... in` over a document still lists exactly the 78. Rows live in
// extension_methods.cpp, in ascending code-unit order.
std::span<const MethodEntry> extension_method_table();

}  // namespace nc::napi
