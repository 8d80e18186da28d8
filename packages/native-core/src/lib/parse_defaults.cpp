#include "lib/parse_defaults.h"

#include <cstdlib>
#include <limits>
#include <string_view>

namespace nc::napi {

html::ParseOptions document_parse_options() {
  static const bool second_thread_off = [] {
    const char* setting = std::getenv("NATIVE_CORE_TOKENIZER_THREAD");
    return setting && std::string_view(setting) == "0";
  }();
  html::ParseOptions options;
  if (second_thread_off) options.tokenize_ahead_from = std::numeric_limits<std::size_t>::max();
  return options;
}

}  // namespace nc::napi
