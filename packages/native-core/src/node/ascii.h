// ascii.h: the ASCII whitespace of the DOM and HTML standards, and splitting on it.
// The one definition for the store, the selector engine and the serializer; the HTML
// parser keeps its own (it depends on nothing of the project).
#pragma once

#include <cstddef>
#include <string_view>

namespace nc {

// Tab, line feed, form feed, carriage return, space.
constexpr bool is_ascii_whitespace(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Calls f(token) for every non-empty run of `text` between ASCII whitespace, in order,
// repeats included; f returns true to stop. Returns whether it was stopped.
template <typename F>
bool for_each_whitespace_token(std::string_view text, F&& f) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && is_ascii_whitespace(text[i])) ++i;
    const std::size_t start = i;
    while (i < n && !is_ascii_whitespace(text[i])) ++i;
    if (i > start && f(text.substr(start, i - start))) return true;
  }
  return false;
}

// Whether `token` is one of the whitespace-separated pieces of `value` (the class
// test and the `~=` attribute test). A token holding whitespace or an empty one never is.
inline bool has_whitespace_token(std::string_view value, std::string_view token) {
  if (token.empty() || value.size() < token.size()) return false;
  for (const char c : token)
    if (is_ascii_whitespace(c)) return false;
  for (std::size_t at = value.find(token); at != std::string_view::npos; at = value.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    if ((at == 0 || is_ascii_whitespace(value[at - 1])) && (end == value.size() || is_ascii_whitespace(value[end])))
      return true;
  }
  return false;
}

}  // namespace nc
