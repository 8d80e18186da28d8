/*
 * Combines a setting cached for the whole process with the caller's load hint to decide, per
 * parse, whether the tokenize-ahead threshold keeps its default.
 */
#include "lib/parse_defaults.h"

#include <cstdlib>
#include <limits>
#include <string_view>

#include "parser/spare_core.h"

namespace nc::napi {

html::ParseOptions document_parse_options(bool busy) {
  enum class Setting : unsigned char { Off, WithSpareCore, Always };
  static const Setting setting = [] {
    const char* value = std::getenv("NATIVE_CORE_TOKENIZER_THREAD");
    if (value && std::string_view(value) == "0") return Setting::Off;
    if (value && std::string_view(value) == "1") return Setting::Always;
    // Any other value, such as "2" or an empty one, counts as unset.
    return Setting::WithSpareCore;
  }();
  html::ParseOptions options;
  // The largest size_t serves as a threshold no real input reaches; `busy` is tested first, so
  // spare_core() runs only when its answer matters.
  if (setting == Setting::Off || (setting == Setting::WithSpareCore && (busy || !parser::spare_core())))
    options.tokenize_ahead_from = std::numeric_limits<std::size_t>::max();
  return options;
}

}  // namespace nc::napi
