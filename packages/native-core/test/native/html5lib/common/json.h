// json.h: a small JSON reader for the html5lib test data (and a string writer for
// reports). Strings decode to UTF-8; a \u escape that is a lone surrogate decodes to its
// three-byte (WTF-8) form and marks the string, since such input cannot reach a UTF-8
// parser as written. Nesting is bounded, so no input can overflow the stack.
#pragma once

#include <cstddef>
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testdata {

struct JsonValue {
  enum class Kind { Null, Bool, Number, String, Array, Object };
  Kind kind = Kind::Null;
  bool boolean = false;
  double number = 0;
  std::string string;
  bool lone_surrogate = false;                             // String: some \u escape was an unpaired surrogate
  std::vector<JsonValue> items;                            // Array
  std::vector<std::pair<std::string, JsonValue>> members;  // Object, in source order

  [[nodiscard]] const JsonValue* find(std::string_view key) const;
  [[nodiscard]] bool is(Kind k) const { return kind == k; }
};

struct JsonError {
  std::size_t offset = 0;
  std::string what;
};

[[nodiscard]] std::expected<JsonValue, JsonError> parse_json(std::string_view text);

// Decodes \uXXXX escapes that remain inside an already decoded string (the html5lib
// "doubleEscaped" convention). Sets lone_surrogate when one is unpaired.
[[nodiscard]] std::string unescape_unicode_escapes(std::string_view text, bool& lone_surrogate);

// Appends text as a JSON string literal (quotes included); control characters, non-ASCII
// bytes of invalid UTF-8 and the line separators are escaped so that reports stay readable.
void append_json_string(std::string& out, std::string_view text);

// Reads a whole file; false if it cannot be read.
[[nodiscard]] bool read_file(const std::string& path, std::string& out);

}  // namespace testdata
