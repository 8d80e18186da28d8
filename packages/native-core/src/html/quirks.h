// quirks.h: the document's mode from its DOCTYPE token ("initial" insertion mode).
#pragma once

#include "html/token.h"
#include "html/tree_sink.h"

namespace html {

// Quirks, limited-quirks or no-quirks, by the force-quirks flag, the name and the public
// and system identifier lists of the standard (compared ASCII case-insensitively).
[[nodiscard]] QuirksMode quirks_mode_of_doctype(const Token& doctype) noexcept;

// Whether the DOCTYPE is a parse error: name other than "html", a public identifier, or a
// system identifier other than "about:legacy-compat".
[[nodiscard]] bool doctype_is_parse_error(const Token& doctype) noexcept;

}  // namespace html
