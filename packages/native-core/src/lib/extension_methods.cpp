// The NativeDocument methods beside the 78 (see methods.h): same invoker, same
// argument and result kinds, registered non-enumerable. One row per method, in
// ascending code-unit order; the operation sits in the module that owns it.
#include <array>

#include <algorithm>
#include <string>

#include "lib/invoke.h"
#include "lib/methods.h"

namespace nc::napi {
namespace {

// The encoding the document was decoded from ("UTF-8" for text given as a string).
std::string character_set(NativeDocument& doc) { return doc.character_set; }

constexpr std::array<MethodEntry, 1> extension_methods{{
    {"characterSet", &invoke<&character_set>},
}};

static_assert(std::ranges::is_sorted(extension_methods, {}, &MethodEntry::js_name),
              "extension methods are registered in ascending code-unit order");

}  // namespace

std::span<const MethodEntry> extension_method_table() { return extension_methods; }

}  // namespace nc::napi
