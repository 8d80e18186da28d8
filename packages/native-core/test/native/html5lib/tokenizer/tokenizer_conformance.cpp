// html5lib_tokenizer: runs our tokenizer over html5lib-tests/tokenizer/*.test.
//
//   html5lib_tokenizer [--errors] [html5lib-tests folder]
//
// The folder defaults to $NC_HTML5LIB_TESTS, else ../shared/html5lib-tests beside the
// repository that holds the working directory. One case per test and initial state,
// named "test3.test #7 (RCDATA state)" (#n counts the file's tests from 1). Tokens are
// compared exactly, adjacent character tokens coalesced on both sides; parse error codes
// are not part of the verdict: their codes (in order, positions ignored) are checked
// for information only, and --errors lists the cases where they differ. Cases that
// cannot run as written are counted as skipped, with the reason. Every case runs a
// second time with its input arriving in pieces of 1 and of 3 bytes (the tokenizer
// restarted as the stream parser restarts it), which must give the same tokens. Exit
// code 1 when a case fails, 2 when the data is missing.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/json.h"
#include "common/tests_folder.h"
#include "html/tokenizer.h"

namespace fs = std::filesystem;
using testdata::JsonValue;

namespace {

// Ties a state name as the test data spells it to the tokenizer's own state. main() looks names up
// by exact match, and a name without an entry fails its case.
struct InitialState {
  std::string_view name;
  html::Tokenizer::State state;
};
constexpr InitialState initial_states[] = {
    {"Data state", html::Tokenizer::State::Data},
    {"PLAINTEXT state", html::Tokenizer::State::Plaintext},
    {"RCDATA state", html::Tokenizer::State::Rcdata},
    {"RAWTEXT state", html::Tokenizer::State::Rawtext},
    {"Script data state", html::Tokenizer::State::ScriptData},
    {"CDATA section state", html::Tokenizer::State::CdataSection},
};

std::string json_quoted(std::string_view s) {
  std::string out;
  testdata::append_json_string(out, s);
  return out;
}

// One token in a canonical printed form; attributes sorted by name (they are unique).
using Attributes = std::vector<std::pair<std::string, std::string>>;

// attrs is taken by value so that it can be sorted here: the data lists attributes in the order of
// its JSON object and the tokenizer in its own, yet both must print alike. The closing true is
// added only when set, so a data token without a fourth item equals one that is not self-closing.
std::string start_tag_form(std::string_view name, Attributes attrs, bool self_closing) {
  std::sort(attrs.begin(), attrs.end());
  std::string s = "[\"StartTag\", " + json_quoted(name) + ", {";
  for (std::size_t i = 0; i < attrs.size(); ++i) {
    if (i) s += ", ";
    s += json_quoted(attrs[i].first) + ": " + json_quoted(attrs[i].second);
  }
  s += "}";
  if (self_closing) s += ", true";
  return s + "]";
}

// A null pointer prints as null and an empty string as "", which keeps a missing identifier apart
// from an empty one.
std::string doctype_form(const std::string* name, const std::string* pub, const std::string* sys, bool correct) {
  auto field = [](const std::string* v) { return v ? json_quoted(*v) : std::string("null"); };
  return "[\"DOCTYPE\", " + field(name) + ", " + field(pub) + ", " + field(sys) + ", " + (correct ? "true" : "false") +
         "]";
}

// Appends token forms to `out`, merging adjacent character tokens.
struct TokenList {
  // Expected and actual tokens both go through this list, so two runs agree exactly when their
  // joined() strings do. Text waits in pending_text until another token or flush() ends the run:
  // "a", "b" and a comment give one Character form "ab", then the comment. joined() reads only
  // forms, so flush() has to come before it.
  std::vector<std::string> forms;
  std::string pending_text;
  // Kept apart from pending_text because an empty piece of text still makes a Character form.
  bool has_text = false;

  void text(std::string_view t) {
    pending_text += t;
    has_text = true;
  }
  void token(std::string form) {
    flush();
    forms.push_back(std::move(form));
  }
  void flush() {
    if (has_text) forms.push_back("[\"Character\", " + json_quoted(pending_text) + "]");
    pending_text.clear();
    has_text = false;
  }
  std::string joined() const {
    std::string s = "[";
    for (std::size_t i = 0; i < forms.size(); ++i) s += (i ? ", " : "") + forms[i];
    return s + "]";
  }
};

// Returns false (with a reason) when the expected output cannot be read.
bool expected_tokens(const JsonValue& output, bool double_escaped, TokenList& list, bool& lone, std::string& why) {
  // Reads one string of the output and gathers its surrogate flag. In a double-escaped test the
  // escapes are still literal text after JSON parsing, so they are decoded here and the flag comes
  // from that second step.
  auto str = [&](const JsonValue& v) {
    if (!double_escaped) {
      lone |= v.lone_surrogate;
      return v.string;
    }
    return testdata::unescape_unicode_escapes(v.string, lone);
  };
  for (const JsonValue& t : output.items) {
    // items[0] is read next, so an empty array has to be turned away first.
    if (!t.is(JsonValue::Kind::Array) || t.items.empty()) {
      why = "malformed output token";
      return false;
    }
    const std::string& kind = t.items[0].string;
    if (kind == "Character" && t.items.size() >= 2) {
      list.text(str(t.items[1]));
    } else if (kind == "Comment" && t.items.size() >= 2) {
      list.token("[\"Comment\", " + json_quoted(str(t.items[1])) + "]");
    } else if (kind == "EndTag" && t.items.size() >= 2) {
      list.token("[\"EndTag\", " + json_quoted(str(t.items[1])) + "]");
    } else if (kind == "StartTag" && t.items.size() >= 3) {
      Attributes attrs;
      for (const auto& [k, v] : t.items[2].members) {
        bool key_lone = false;
        // Without double escaping, a lone surrogate in the key is not lost: the JSON reader has
        // recorded it on the member's value, and str(v) picks it up.
        std::string key = double_escaped ? testdata::unescape_unicode_escapes(k, key_lone) : k;
        lone |= key_lone;
        attrs.emplace_back(std::move(key), str(v));
      }
      const bool self_closing = t.items.size() >= 4 && t.items[3].boolean;
      list.token(start_tag_form(str(t.items[1]), std::move(attrs), self_closing));
    } else if (kind == "DOCTYPE" && t.items.size() >= 5) {
      std::string name, pub, sys;
      // The null test must come before the text is read, since a null item has an empty string too
      // and would look like an empty identifier.
      const bool has_name = !t.items[1].is(JsonValue::Kind::Null);
      const bool has_pub = !t.items[2].is(JsonValue::Kind::Null);
      const bool has_sys = !t.items[3].is(JsonValue::Kind::Null);
      if (has_name) name = str(t.items[1]);
      if (has_pub) pub = str(t.items[2]);
      if (has_sys) sys = str(t.items[3]);
      list.token(doctype_form(has_name ? &name : nullptr, has_pub ? &pub : nullptr, has_sys ? &sys : nullptr,
                              t.items[4].boolean));
    } else {
      why = "unknown output token " + kind;
      return false;
    }
  }
  // The expected list has no end-of-file entry, so text at its end is still pending here.
  list.flush();
  return true;
}

// Turns one tokenizer token into the same printed form that expected_tokens() builds. Text and
// attributes are copied into the list, so nothing in it depends on the token after the next call
// of next(). End of file adds no form and only ends a run of text.
void record(const html::Token& t, TokenList& list) {
  switch (t.kind) {
    case html::TokenKind::EndOfFile: list.flush(); return;
    case html::TokenKind::Character: list.text(t.data); break;
    case html::TokenKind::Comment: list.token("[\"Comment\", " + json_quoted(t.data) + "]"); break;
    case html::TokenKind::EndTag: list.token("[\"EndTag\", " + json_quoted(t.name) + "]"); break;
    case html::TokenKind::StartTag: {
      Attributes attrs;
      for (const auto& a : t.attributes) attrs.emplace_back(std::string(a.name), std::string(a.value));
      list.token(start_tag_form(t.name, std::move(attrs), t.self_closing));
      break;
    }
    case html::TokenKind::Doctype: {
      const std::string name(t.name), pub(t.public_id), sys(t.system_id);
      // The data's last DOCTYPE field says the doctype is correct, the opposite of force_quirks,
      // hence the negation.
      list.token(doctype_form(t.has_name ? &name : nullptr, t.has_public_id ? &pub : nullptr,
                              t.has_system_id ? &sys : nullptr, !t.force_quirks));
      break;
    }
  }
}

// The tokens of `input` arriving `piece` bytes at a time, the tokenizer driven as the
// stream parser drives it: restarted at the last token boundary over what is left plus
// the next piece, a token kept only when its making stopped short of the end so far.
void tokens_in_pieces(const std::string& input, html::Tokenizer::State state, const std::string* last_start_tag,
                      std::size_t piece, TokenList& list) {
  // text is only a view, so the buffer handed to preprocess() is kept alive for as long as text is
  // in use.
  std::string normalized;
  const std::string_view text =
      html::Tokenizer::preprocess(input, html::Tokenizer::Options{false, nullptr, nullptr, false}, normalized);
  html::Tokenizer tokenizer(std::string_view{}, html::Tokenizer::Options{false, nullptr, nullptr, true});
  // Carries the tokenizer's position in the grammar from one restart to the next. It begins with
  // the test's own initial state and last start tag, so the first restart() already applies them;
  // save_resume() replaces them later.
  html::Tokenizer::Resume resume;
  resume.state = state;
  if (last_start_tag) {
    resume.last_start_atom = html::lookup_atom(*last_start_tag);
    resume.last_start_tag = *last_start_tag;
  }
  // The bytes that have arrived but are not yet settled by a kept token.
  std::string held;
  std::size_t at = 0;
  // Each round moves on by at least one byte and one more round ends the input, so this bound is
  // enough for a tokenizer that makes progress. Five bytes in pieces of 3 take three rounds: 3
  // bytes, 2 bytes, then the final one.
  for (std::size_t round = 0; round <= text.size() + 1; ++round) {
    // The final round adds no bytes; it only tells the tokenizer that no more will come. at can
    // overshoot, as with 6 for five bytes, hence >=.
    const bool final = at >= text.size();
    if (!final) held.append(text.substr(at, piece));
    at += piece;
    tokenizer.restart(held, resume, !final);
    // How far into held the tokens are settled. While it stays 0, the whole of held is carried
    // into the next round.
    std::size_t kept_from = 0;
    for (;;) {
      const html::Token& t = tokenizer.next();
      // With more input to come, a token that used up all of held might still grow, so it is
      // dropped unrecorded. Say held is "<b>" and its token consumes all three bytes: kept_from
      // stays put, and the tag is made again once another byte has arrived. A suspended tokenizer
      // instead saves where it stopped and goes on from there.
      if (!final && (tokenizer.suspended() || tokenizer.consumed() == held.size())) {
        if (tokenizer.suspended()) kept_from = tokenizer.consumed(), tokenizer.save_resume(resume);
        break;
      }
      record(t, list);
      if (t.kind == html::TokenKind::EndOfFile) return;
      // Only a point between tokens may become the new restart point, and the saved state must
      // belong to the same offset as kept_from, so the two are set together.
      if (tokenizer.between_tokens()) kept_from = tokenizer.consumed(), tokenizer.save_resume(resume);
    }
    // held changes only after the inner loop, because the tokenizer was given this buffer and may
    // read it until then.
    held.erase(0, kept_from);
  }
  // Reached only when the rounds run out. No expected list contains this form, so the comparison
  // is sure to fail.
  list.token("[\"(tokenizer did not reach end of file)\"]");
}

// Runs the whole input in one go and collects the error codes in the order they are reported. The
// result is what main() compares with the expected tokens and codes.
void actual_tokens(const std::string& input, html::Tokenizer::State state, const std::string* last_start_tag,
                   TokenList& list, std::vector<std::string>& errors) {
  html::Tokenizer::Options options;
  options.discard_bom = false;  // a BOM is the decoder's business; the tokenizer passes U+FEFF through
  // The lambda captures nothing and gets its vector through the context pointer, so errors must
  // outlive the tokenizer.
  options.on_error = [](void* context, html::ParseError e) {
    static_cast<std::vector<std::string>*>(context)->emplace_back(html::parse_error_code(e));
  };
  options.error_context = &errors;
  html::Tokenizer tokenizer(input, options);
  // State and last start tag have to be in place before the first next(), which already depends on
  // them.
  tokenizer.switch_to(state);
  if (last_start_tag) tokenizer.set_last_start_tag(*last_start_tag);
  // A bound far above any real token count, so that a looping tokenizer fails the case.
  const std::size_t limit = input.size() * 4 + 64;
  // A 10-byte input sets the limit to 104, and an empty one still gets 64.
  for (std::size_t n = 0;; ++n) {
    if (n > limit) {
      list.token("[\"(tokenizer did not reach end of file)\"]");
      break;
    }
    const html::Token& t = tokenizer.next();
    record(t, list);
    if (t.kind == html::TokenKind::EndOfFile) return;
  }
  list.flush();
}

}  // namespace

// Finds the data, runs each test of each file once per initial state, and prints failures as they
// come and totals at the end. A broken file or test counts as one failure and the run goes on.
int main(int argc, char** argv) {
  bool list_error_differences = false;
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--errors") list_error_differences = true;
    else args.emplace_back(argv[i]);
  }
  const fs::path root = find_tests_folder(args.empty() ? nullptr : args[0].c_str());
  const fs::path folder = root / "tokenizer";
  std::error_code ec;
  // The overload with ec answers false on an error instead of throwing, so an unreadable path ends
  // in the message below too.
  if (!fs::is_directory(folder, ec)) {
    std::printf(
        "html5lib tokenizer tests not found: %s is not a folder\n"
        "(pass the html5lib-tests folder as argument or set NC_HTML5LIB_TESTS)\n",
        folder.string().c_str());
    return 2;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".test") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps reports and the "first" case of each skip reason
  // the same between runs.
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::printf("html5lib tokenizer tests not found: no .test files in %s\n", folder.string().c_str());
    return 2;
  }

  // Whole-input and piecewise runs are counted apart, and the two error-code counters have no
  // effect on the exit code.
  std::size_t passed = 0, failed = 0, skipped = 0, errors_same = 0, errors_differ = 0;
  std::size_t pieces_passed = 0, pieces_failed = 0;
  std::map<std::string, std::pair<std::size_t, std::string>> skip_reasons;  // reason -> count, first case
  auto skip = [&](const std::string& reason, const std::string& name) {
    ++skipped;
    auto& [count, first] = skip_reasons[reason];
    // A new reason starts with a count of 0, so only its first case leaves a name.
    if (count++ == 0) first = name;
  };

  for (const fs::path& file : files) {
    const std::string file_name = file.filename().string();
    std::string text;
    if (!testdata::read_file(file.string(), text)) {
      std::printf("FAIL %s: cannot read\n", file_name.c_str());
      ++failed;
      continue;
    }
    // The test, input and last start tag pointers below all lead into doc, which therefore has to
    // live for the whole turn of the loop.
    auto doc = testdata::parse_json(text);
    if (!doc) {
      std::printf("FAIL %s: bad JSON at %zu: %s\n", file_name.c_str(), doc.error().offset, doc.error().what.c_str());
      ++failed;
      continue;
    }
    // The XML-coercion tests describe an optional mode of the html5lib tokenizer that
    // changes the output away from the standard's; they do not apply to us.
    if (const JsonValue* xml = doc->find("xmlViolationTests")) {
      for (std::size_t i = 0; i < xml->items.size(); ++i) {
        skip("XML-coercion mode test (output differs from the standard's by design)",
             file_name + " #" + std::to_string(i + 1));
      }
    }
    const JsonValue* tests = doc->find("tests");
    if (!tests) continue;
    for (std::size_t i = 0; i < tests->items.size(); ++i) {
      const JsonValue& test = tests->items[i];
      const std::string base = file_name + " #" + std::to_string(i + 1);
      const JsonValue* input_value = test.find("input");
      const JsonValue* output = test.find("output");
      const JsonValue* description = test.find("description");
      if (!input_value || !output) {
        std::printf("FAIL %s: no input or output\n", base.c_str());
        ++failed;
        continue;
      }
      const JsonValue* flag = test.find("doubleEscaped");
      const bool double_escaped = flag && flag->boolean;
      // Starts from the flag of the JSON string; the second decoding can raise it but not clear
      // it.
      bool input_lone = input_value->lone_surrogate;
      const std::string input =
          double_escaped ? testdata::unescape_unicode_escapes(input_value->string, input_lone) : input_value->string;
      const JsonValue* last = test.find("lastStartTag");
      const std::string* last_start_tag = last && last->is(JsonValue::Kind::String) ? &last->string : nullptr;

      std::vector<std::string_view> state_names;
      if (const JsonValue* states = test.find("initialStates")) {
        for (const JsonValue& s : states->items) state_names.push_back(s.string);
      } else {
        state_names.push_back("Data state");
      }
      for (std::string_view state_name : state_names) {
        const std::string name = base + " (" + std::string(state_name) + ")";
        const auto* found = std::find_if(std::begin(initial_states), std::end(initial_states),
                                         [&](const InitialState& s) { return s.name == state_name; });
        if (found == std::end(initial_states)) {
          std::printf("FAIL %s: unknown initial state\n", name.c_str());
          ++failed;
          continue;
        }
        // Skipped inside the loop over states, so the count is of cases, not tests.
        if (input_lone) {
          skip("lone surrogate in input (cannot be written as UTF-8)", name);
          continue;
        }
        TokenList expected, actual;
        bool output_lone = false;
        std::string why;
        if (!expected_tokens(*output, double_escaped, expected, output_lone, why)) {
          std::printf("FAIL %s: %s\n", name.c_str(), why.c_str());
          ++failed;
          continue;
        }
        // Checked only after the whole output has been read, as the surrogate may sit in any of
        // its tokens.
        if (output_lone) {
          skip("lone surrogate in expected output (cannot be written as UTF-8)", name);
          continue;
        }
        std::vector<std::string> errors;
        actual_tokens(input, found->state, last_start_tag, actual, errors);
        std::vector<std::string> expected_errors;
        if (const JsonValue* list = test.find("errors")) {
          for (const JsonValue& e : list->items) {
            if (const JsonValue* code = e.find("code")) expected_errors.push_back(code->string);
          }
        }
        // Codes must match in number and order. A test without an errors list expects none.
        if (errors == expected_errors) {
          ++errors_same;
        } else {
          ++errors_differ;
          if (list_error_differences) {
            std::string want_e, got_e;
            for (const auto& e : expected_errors) want_e += " " + e;
            for (const auto& e : errors) got_e += " " + e;
            std::printf("errors differ: %s\n  input:    %s\n  expected:%s\n  actual:  %s\n", name.c_str(),
                        json_quoted(input).c_str(), want_e.c_str(), got_e.c_str());
          }
        }
        const std::string want = expected.joined(), got = actual.joined();
        // Pieces of one byte also cut through multi-byte characters: C3 A9 arrives in two rounds.
        for (const std::size_t piece : {1, 3}) {
          TokenList in_pieces;
          tokens_in_pieces(input, found->state, last_start_tag, piece, in_pieces);
          const std::string streamed = in_pieces.joined();
          // Compared with the expected tokens, not with the whole-input run, so one faulty case
          // can print up to three FAIL entries.
          if (streamed == want) {
            ++pieces_passed;
          } else {
            ++pieces_failed;
            std::printf("FAIL %s in pieces of %zu bytes\n  input:    %s\n  expected: %s\n  actual:   %s\n",
                        name.c_str(), piece, json_quoted(input).c_str(), want.c_str(), streamed.c_str());
          }
        }
        if (want == got) {
          ++passed;
        } else {
          ++failed;
          std::printf("FAIL %s%s%s\n  input:    %s\n  expected: %s\n  actual:   %s\n", name.c_str(),
                      description ? ": " : "", description ? description->string.c_str() : "",
                      json_quoted(input).c_str(), want.c_str(), got.c_str());
        }
      }
    }
  }

  std::printf("skipped: %zu\n", skipped);
  for (const auto& [reason, info] : skip_reasons) {
    std::printf("  %zu x %s (first: %s)\n", info.first, reason.c_str(), info.second.c_str());
  }
  std::printf("parse error codes (informational): %zu cases match, %zu differ%s\n", errors_same, errors_differ,
              errors_differ && !list_error_differences ? " (--errors lists them)" : "");
  std::printf("tokenizer: %zu passed, %zu failed\n", passed, failed);
  std::printf("tokenizer (input in pieces of 1 and 3 bytes): %zu passed, %zu failed\n", pieces_passed, pieces_failed);
  // Skipped cases and differing error codes leave the exit code at 0.
  return failed == 0 && pieces_failed == 0 ? 0 : 1;
}
