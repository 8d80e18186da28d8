// parse_defaults.h: the parse options the JavaScript entry points start from.
// The environment is read here, in the binding, never by the parser itself:
// NATIVE_CORE_TOKENIZER_THREAD=0 (read once, at the first parse) keeps every parse on
// the calling thread, with no tokenizer running ahead on a second one; =1 lets a large
// parse take the second thread whenever it is free; unset, only while a processor is
// idle (parser/spare_core.h), since with all of them busy it slows the parse down.
#pragma once

#include "html/parse_options.h"

namespace nc::napi {

// `busy`: the caller knows the processors are taken (other parses run beside it), so
// that unless the thread is forced on no tokenizer runs ahead.
[[nodiscard]] html::ParseOptions document_parse_options(bool busy = false);

}  // namespace nc::napi
