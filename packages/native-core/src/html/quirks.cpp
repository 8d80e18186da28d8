// quirks.cpp: the DOCTYPE tables that put a document into quirks or limited-quirks mode.
#include "html/quirks.h"

#include <array>
#include <span>

namespace html {
namespace {

// Adds 32 to the bytes 'A' to 'Z' only, so 'W' (87) becomes 'w' (119). Digits, punctuation and
// non-ASCII bytes pass through unchanged, whatever the locale.
constexpr char ascii_lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) noexcept {
  // Equal lengths are what keep b[i] in bounds in the loop below.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) noexcept {
  // The size test comes first so that a text shorter than the prefix is rejected before the cut;
  // both sides then have the same length.
  return text.size() >= prefix.size() && equals_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// Public identifiers that, as a prefix, mean quirks mode.
constexpr auto quirky_public_prefixes = std::to_array<std::string_view>({
    "+//silmaril//dtd html pro v0r11 19970101//",
    "-//as//dtd html 3.0 aswedit + extensions//",
    "-//advasoft ltd//dtd html 3.0 aswedit + extensions//",
    "-//ietf//dtd html 2.0 level 1//",
    "-//ietf//dtd html 2.0 level 2//",
    "-//ietf//dtd html 2.0 strict level 1//",
    "-//ietf//dtd html 2.0 strict level 2//",
    "-//ietf//dtd html 2.0 strict//",
    "-//ietf//dtd html 2.0//",
    "-//ietf//dtd html 2.1e//",
    "-//ietf//dtd html 3.0//",
    "-//ietf//dtd html 3.2 final//",
    "-//ietf//dtd html 3.2//",
    "-//ietf//dtd html 3//",
    "-//ietf//dtd html level 0//",
    "-//ietf//dtd html level 1//",
    "-//ietf//dtd html level 2//",
    "-//ietf//dtd html level 3//",
    "-//ietf//dtd html strict level 0//",
    "-//ietf//dtd html strict level 1//",
    "-//ietf//dtd html strict level 2//",
    "-//ietf//dtd html strict level 3//",
    "-//ietf//dtd html strict//",
    "-//ietf//dtd html//",
    "-//metrius//dtd metrius presentational//",
    "-//microsoft//dtd internet explorer 2.0 html strict//",
    "-//microsoft//dtd internet explorer 2.0 html//",
    "-//microsoft//dtd internet explorer 2.0 tables//",
    "-//microsoft//dtd internet explorer 3.0 html strict//",
    "-//microsoft//dtd internet explorer 3.0 html//",
    "-//microsoft//dtd internet explorer 3.0 tables//",
    "-//netscape comm. corp.//dtd html//",
    "-//netscape comm. corp.//dtd strict html//",
    "-//o'reilly and associates//dtd html 2.0//",
    "-//o'reilly and associates//dtd html extended 1.0//",
    "-//o'reilly and associates//dtd html extended relaxed 1.0//",
    "-//sq//dtd html 2.0 hotmetal + extensions//",
    "-//softquad software//dtd hotmetal pro 6.0::19990601::extensions to html 4.0//",
    "-//softquad//dtd hotmetal pro 4.0::19971010::extensions to html 4.0//",
    "-//spyglass//dtd html 2.0 extended//",
    "-//sun microsystems corp.//dtd hotjava html//",
    "-//sun microsystems corp.//dtd hotjava strict html//",
    "-//w3c//dtd html 3 1995-03-24//",
    "-//w3c//dtd html 3.2 draft//",
    "-//w3c//dtd html 3.2 final//",
    "-//w3c//dtd html 3.2//",
    "-//w3c//dtd html 3.2s draft//",
    "-//w3c//dtd html 4.0 frameset//",
    "-//w3c//dtd html 4.0 transitional//",
    "-//w3c//dtd html experimental 19960712//",
    "-//w3c//dtd html experimental 970421//",
    "-//w3c//dtd w3 html//",
    "-//w3o//dtd w3 html 3.0//",
    "-//webtechs//dtd mozilla html 2.0//",
    "-//webtechs//dtd mozilla html//",
});

// Linear scan that stops at the first hit. An empty text matches none of the tables here, as they
// hold no empty entry.
bool starts_with_any(std::string_view text, std::span<const std::string_view> prefixes) noexcept {
  for (std::string_view p : prefixes)
    if (starts_with_ignoring_case(text, p)) return true;
  return false;
}

// Kept apart from the quirky prefixes because the result depends on the system identifier: quirks
// without one, limited quirks with one. The strict "-//W3C//DTD HTML 4.01//EN" matches neither
// entry.
constexpr std::array<std::string_view, 2> html401_prefixes = {
    "-//w3c//dtd html 4.01 frameset//",
    "-//w3c//dtd html 4.01 transitional//",
};
// These give limited quirks with or without a system identifier, unless an earlier quirks test has
// already matched.
constexpr std::array<std::string_view, 2> xhtml10_prefixes = {
    "-//w3c//dtd xhtml 1.0 frameset//",
    "-//w3c//dtd xhtml 1.0 transitional//",
};

}  // namespace

// The tests run from strongest to weakest and the first match wins, so the quirks returns must
// stay ahead of the limited-quirks one.
QuirksMode quirks_mode_of_doctype(const Token& t) noexcept {
  // A missing identifier and an empty one both read as empty text here, so the has_ flags are
  // still tested below: an HTML 4.01 Transitional doctype with an empty system identifier is
  // limited quirks, without any it is quirks.
  const std::string_view pub = t.has_public_id ? t.public_id : std::string_view();
  const std::string_view sys = t.has_system_id ? t.system_id : std::string_view();
  if (t.force_quirks || !t.has_name || t.name != "html") return QuirksMode::Quirks;
  // The first three identifiers must match whole: "html" counts, "html 5" does not. The table
  // entries match as prefixes, so the language part after them is ignored.
  if (t.has_public_id &&
      (equals_ignoring_case(pub, "-//w3o//dtd w3 html strict 3.0//en//") ||
       equals_ignoring_case(pub, "-/w3c/dtd html 4.0 transitional/en") || equals_ignoring_case(pub, "html") ||
       starts_with_any(pub, quirky_public_prefixes) || (!t.has_system_id && starts_with_any(pub, html401_prefixes))))
    return QuirksMode::Quirks;
  // Looks at the system identifier alone, so it overrides an XHTML 1.0 Transitional public
  // identifier that would otherwise give limited quirks.
  if (t.has_system_id && equals_ignoring_case(sys, "http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd"))
    return QuirksMode::Quirks;
  if (t.has_public_id &&
      (starts_with_any(pub, xhtml10_prefixes) || (t.has_system_id && starts_with_any(pub, html401_prefixes))))
    return QuirksMode::LimitedQuirks;
  return QuirksMode::NoQuirks;
}

// Separate from the mode: a strict HTML 4.01 doctype is a parse error yet can give no-quirks. The
// system identifier is compared exactly, case included, and an empty but present one counts as an
// error.
bool doctype_is_parse_error(const Token& t) noexcept {
  return !t.has_name || t.name != "html" || t.has_public_id ||
         (t.has_system_id && t.system_id != "about:legacy-compat");
}

}  // namespace html
