// parse_options.h: what a caller can choose about a parse.
#pragma once

#include <cstddef>

#include "html/qualified_name.h"

namespace html {

struct ParseOptions {
  // The scripting flag: when on, `noscript` content is raw text.
  bool scripting = true;
  // A byte-order mark at the start of the input is dropped (passed to the tokenizer).
  bool discard_bom = true;
  // The document's "allow declarative shadow roots": when on, a `template` with a valid
  // `shadowrootmode` asks the sink to attach a shadow root (which it may decline).
  bool allow_declarative_shadow_roots = true;
  // Fragment parsing: whether a `noscript` context element starts the tokenizer in the
  // RAWTEXT state (as with scripting on). Off, it starts in the data state while
  // `noscript` elements inside the fragment still follow `scripting`.
  bool context_scripting = true;
  // Whether the sink hears parse errors. Off, the tokenizer skips its scan for input
  // stream errors (control characters, noncharacters) altogether.
  bool report_errors = true;
  // The input already has its newlines normalised (no CR in it): the tokenizer skips
  // that pass.
  bool newlines_normalized = false;
  // A document of at least this many bytes is tokenized on a second thread, ahead of the
  // tree builder (token_pipe.h), when errors are not reported. SIZE_MAX: never.
  std::size_t tokenize_ahead_from = 32 * 1024;
};

}  // namespace html
