// The module's exported functions besides the NativeDocument class.
#include "lib/instance.h"

namespace nc::napi {

std::span<const ExportedFunction> exported_functions() { return {}; }

}  // namespace nc::napi
