// json.cpp: see json.h.
#include "json.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace testdata {
namespace {

// The root is read at depth 0 and value() refuses only depths above this, so 201 nested arrays
// still parse and the 202nd fails.
constexpr int max_depth = 200;

// Surrogate code points are not refused here: U+D800 takes the three-byte branch and comes out as
// ED A0 80. The callers raise their lone flag for that case first.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads 4 hex digits at text[i]; -1 if they are not there.
long read_hex4(std::string_view text, std::size_t i) {
  if (i + 4 > text.size()) return -1;
  long v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int h = hex_value(text[i + k]);
    if (h < 0) return -1;
    v = v * 16 + h;
  }
  return v;
}

// Recursive descent over one view, with pos_ as the shared cursor. A reader that fails returns
// false and its callers pass that up at once, so error_ still holds the first failure when
// document() hands it out. Nothing resets pos_, so a Parser serves for one document.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  std::expected<JsonValue, JsonError> document() {
    JsonValue v;
    if (!value(v, 0)) return std::unexpected(error_);
    skip_space();
    if (pos_ != text_.size()) return fail("trailing characters"), std::unexpected(error_);
    return v;
  }

 private:
  bool fail(const char* what) {
    error_ = {pos_, what};
    return false;
  }
  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\n' || text_[pos_] == '\r' || text_[pos_] == '\t'))
      ++pos_;
  }
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return fail("bad literal");
    pos_ += word.size();
    return true;
  }

  bool value(JsonValue& v, int depth) {
    if (depth > max_depth) return fail("nested too deeply");
    skip_space();
    if (pos_ >= text_.size()) return fail("unexpected end");
    const char c = text_[pos_];
    if (c == '{') return object(v, depth);
    if (c == '[') return array(v, depth);
    if (c == '"') {
      v.kind = JsonValue::Kind::String;
      return string(v.string, v.lone_surrogate);
    }
    if (c == 't') {
      v.kind = JsonValue::Kind::Bool;
      v.boolean = true;
      return literal("true");
    }
    if (c == 'f') {
      // boolean keeps its initial false, just as null below relies on the initial kind. This holds
      // because v is freshly made for each call of value().
      v.kind = JsonValue::Kind::Bool;
      return literal("false");
    }
    if (c == 'n') return literal("null");
    return number(v);
  }

  bool number(JsonValue& v) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
    // Nothing was taken, so the character begins no kind of value. A comma too many ends here as
    // well: in [1,] a value is due and the bracket is found.
    if (start == pos_) return fail("unexpected character");
    v.kind = JsonValue::Kind::Number;
    v.number = std::stod(std::string(text_.substr(start, pos_ - start)));
    return true;
  }

  // Enters with the cursor on the opening quote and leaves it after the closing one. Bytes outside
  // escapes are appended untouched, so UTF-8 passes through as it came. lone is raised but never
  // cleared.
  bool string(std::string& out, bool& lone) {
    ++pos_;  // opening quote
    for (;;) {
      if (pos_ >= text_.size()) return fail("unterminated string");
      const char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (pos_ >= text_.size()) return fail("unterminated escape");
      const char e = text_[pos_++];
      switch (e) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case '/': out.push_back('/'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          const long u = read_hex4(text_, pos_);
          if (u < 0) return fail("bad \\u escape");
          pos_ += 4;
          char32_t cp = static_cast<char32_t>(u);
          if (u >= 0xD800 && u <= 0xDBFF && text_.substr(pos_, 2) == "\\u") {
            const long low = read_hex4(text_, pos_ + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
              pos_ += 6;
            }
          }
          if (cp >= 0xD800 && cp <= 0xDFFF) lone = true;
          append_utf8(out, cp);
          break;
        }
        default: return fail("bad escape");
      }
    }
  }

  bool array(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Array;
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == ']') return ++pos_, true;
    for (;;) {
      // The element is parsed in place. The reference stays valid, since the nested call adds only
      // to the element's own vectors.
      v.items.emplace_back();
      if (!value(v.items.back(), depth + 1)) return false;
      skip_space();
      if (pos_ >= text_.size()) return fail("unterminated array");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return fail("expected , or ]");
    }
  }

  bool object(JsonValue& v, int depth) {
    v.kind = JsonValue::Kind::Object;
    ++pos_;
    skip_space();
    if (pos_ < text_.size() && text_[pos_] == '}') return ++pos_, true;
    for (;;) {
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a key");
      std::string key;
      bool lone = false;
      if (!string(key, lone)) return false;
      skip_space();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail("expected :");
      ++pos_;
      // Duplicate keys are both kept; find() then answers with the first.
      v.members.emplace_back(std::move(key), JsonValue{});
      if (!value(v.members.back().second, depth + 1)) return false;
      // A key has no flag of its own, so its lone surrogate is recorded on the value; or-ing keeps
      // a flag the value already raised.
      v.members.back().second.lone_surrogate |= lone;
      skip_space();
      if (pos_ >= text_.size()) return fail("unterminated object");
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return fail("expected , or }");
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  JsonError error_;
};

}  // namespace

// A value that is not an object has no members and gives nullptr. The pointer leads into this
// value, so it lasts only while members stays unchanged.
const JsonValue* JsonValue::find(std::string_view key) const {
  for (const auto& [k, v] : members) {
    if (k == key) return &v;
  }
  return nullptr;
}

std::expected<JsonValue, JsonError> parse_json(std::string_view text) { return Parser(text).document(); }

std::string unescape_unicode_escapes(std::string_view text, bool& lone) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const long u = text.substr(i, 2) == "\\u" ? read_hex4(text, i + 2) : -1;
    if (u < 0) {
      out.push_back(text[i++]);
      continue;
    }
    i += 6;
    char32_t cp = static_cast<char32_t>(u);
    if (u >= 0xD800 && u <= 0xDBFF && text.substr(i, 2) == "\\u") {
      const long low = read_hex4(text, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (static_cast<char32_t>(low) - 0xDC00);
        i += 6;
      }
    }
    if (cp >= 0xD800 && cp <= 0xDFFF) lone = true;
    append_utf8(out, cp);
  }
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  // Unsigned, because as negative values the bytes from 0x80 up would pass the < 0x20 test. As it
  // is, they are copied unchanged.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04X", c);
      out += buf;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  out.push_back('"');
}

bool read_file(const std::string& path, std::string& out) {
  // Binary mode keeps line endings as stored, so error offsets count the file's own bytes. An
  // empty file gives an empty string and true.
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

}  // namespace testdata
