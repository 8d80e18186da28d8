// The NativeDocument methods beside the 78 (see methods.h): same invoker, same
// argument and result kinds, registered non-enumerable. One row per method, in
// ascending code-unit order; the operation sits in the module that owns it.
#include <array>

#include <algorithm>

#include "lib/invoke.h"
#include "lib/methods.h"

namespace nc::napi {
namespace {

// noop(): does nothing. What any method costs at the least (unwrap, arguments,
// the after-call bookkeeping), for the per-call benchmark.
void noop(NativeDocument&) {}

constexpr std::array<MethodEntry, 1> extension_methods{{
    {"noop", &invoke<&noop>},
}};

static_assert(std::ranges::is_sorted(extension_methods, {}, &MethodEntry::js_name),
              "extension methods are registered in ascending code-unit order");

}  // namespace

std::span<const MethodEntry> extension_method_table() { return extension_methods; }

}  // namespace nc::napi
