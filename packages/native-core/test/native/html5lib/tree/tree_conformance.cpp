// html5lib_tree: runs our tree builder over html5lib-tests/tree-construction/*.dat.
//
//   html5lib_tree [html5lib-tests folder] [--filter text] [--tokenize-ahead]
//
// The folder defaults to $NC_HTML5LIB_TESTS, else ../shared/html5lib-tests beside the
// repository that holds the working directory. One case per test, named "tests1.dat:123"
// (the line of its #data). A test with #script-on or #script-off runs in that mode, any
// other in both (as the data's README asks); it passes when every run matches. Fragment
// tests parse against their #document-fragment context ("svg path", "math mi", "td").
// The scripted/ folder needs a script engine and is skipped (counted, not passed).
// Known failures live in known_failures below and are checked both ways.
// Exit code 1 when a case fails, 2 when the data is missing.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/tests_folder.h"
#include "html/tree_builder.h"
#include "tree/recording_sink.h"

namespace fs = std::filesystem;

namespace {

// Cases expected to fail, by name. The list only shrinks; a listed case that passes, or
// that no longer exists, fails the run.
constexpr std::array<std::string_view, 0> known_failures{};  // none left

struct TreeTest {
  std::string file;
  std::size_t line = 0;
  std::string data;
  std::string expected;
  bool fragment = false;
  std::string context;
  int scripting = -1;  // -1: both, 0: off, 1: on
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Splits a .dat file into its tests. Sections start with "#name" lines; #data runs up
// to #errors (its last newline dropped); #document runs to the blank line before the
// next #data (or the end of the file).
std::vector<TreeTest> parse_dat(const std::string& file, const std::string& text) {
  std::vector<TreeTest> tests;
  std::vector<std::string_view> lines;
  std::vector<std::size_t> numbers;
  {
    std::string_view rest = text;
    std::size_t n = 1;
    while (!rest.empty()) {
      const std::size_t nl = rest.find('\n');
      lines.push_back(rest.substr(0, nl));
      numbers.push_back(n++);
      if (nl == std::string_view::npos) break;
      rest.remove_prefix(nl + 1);
    }
  }
  std::size_t i = 0;
  while (i < lines.size()) {
    if (lines[i] != "#data") {
      ++i;
      continue;
    }
    TreeTest t;
    t.file = file;
    t.line = numbers[i];
    ++i;
    std::string data;
    bool first = true;
    while (i < lines.size() && lines[i] != "#errors") {
      if (!first) data += '\n';
      data.append(lines[i]);
      first = false;
      ++i;
    }
    t.data = data;
    std::string section;
    std::vector<std::string_view> document;
    for (; i < lines.size(); ++i) {
      const std::string_view l = lines[i];
      if (l == "#data" && section == "#document") break;
      if (section != "#document" && !l.empty() && l[0] == '#') {
        section = std::string(l);
        if (l == "#script-on") t.scripting = 1;
        if (l == "#script-off") t.scripting = 0;
        if (l == "#document-fragment") t.fragment = true;
        continue;
      }
      if (section == "#document-fragment") t.context = std::string(l);
      else if (section == "#document") document.push_back(l);
    }
    // The blank separator line(s) before the next test belong to no document.
    while (!document.empty() && document.back().empty()) document.pop_back();
    for (std::string_view l : document) {
      t.expected.append(l);
      t.expected += '\n';
    }
    tests.push_back(std::move(t));
  }
  return tests;
}

html::QualifiedName context_name(const std::string& context) {
  html::QualifiedName q;
  std::string_view local = context;
  if (local.starts_with("svg ")) {
    q.ns = html::Namespace::Svg;
    local.remove_prefix(4);
  } else if (local.starts_with("math ")) {
    q.ns = html::Namespace::MathMl;
    local.remove_prefix(5);
  }
  q.local = local;
  std::string lower(local);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = char(c + 32);
  q.atom = html::lookup_atom(lower);
  return q;
}

// With `ahead`, documents are tokenized on the worker thread whatever their size (errors
// are then not reported, and not compared anyway).
bool ahead = false;

std::string run(const TreeTest& t, bool scripting) {
  html::testing::RecordingSink sink;
  html::ParseOptions options;
  options.scripting = scripting;
  if (ahead && !t.fragment) {
    options.report_errors = false;
    options.tokenize_ahead_from = 0;
    html::TokenPipe pipe = html::start_token_pipe(t.data, options);
    if (!pipe.active()) return "(the worker thread could not be claimed)";
    html::parse_document(t.data, sink, options, &pipe);
    return sink.dump();
  }
  if (t.fragment) {
    const html::QualifiedName context = context_name(t.context);
    html::parse_fragment(t.data, context, sink, options);
    // The document's only child is the html root; its children are the fragment.
    return sink.dump(sink.node(0).first_child);
  }
  html::parse_document(t.data, sink, options);
  return sink.dump();
}

}  // namespace

int main(int argc, char** argv) {
  const char* folder_arg = nullptr;
  std::string filter;
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--filter" && i + 1 < argc) filter = argv[++i];
    else if (a == "--tokenize-ahead") ahead = true;
    else folder_arg = argv[i];
  }
  const fs::path folder = find_tests_folder(folder_arg) / "tree-construction";
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    std::printf(
        "html5lib tree-construction tests not found: %s is not a folder\n"
        "(pass the html5lib-tests folder as argument or set NC_HTML5LIB_TESTS)\n",
        folder.string().c_str());
    return 2;
  }

  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.is_regular_file() && entry.path().extension() == ".dat") files.push_back(entry.path());
  std::sort(files.begin(), files.end());

  std::size_t skipped_scripted = 0;
  if (fs::is_directory(folder / "scripted", ec))
    for (const auto& entry : fs::directory_iterator(folder / "scripted"))
      if (entry.path().extension() == ".dat") skipped_scripted += parse_dat("", read_file(entry.path())).size();

  std::set<std::string> listed;
  for (std::string_view k : known_failures) listed.emplace(k);
  std::set<std::string> seen;

  std::size_t passed = 0, failed = 0, known = 0;
  for (const fs::path& path : files) {
    const std::string name = path.filename().string();
    for (const TreeTest& t : parse_dat(name, read_file(path))) {
      const std::string id = name + ":" + std::to_string(t.line);
      if (!filter.empty() && id.find(filter) == std::string::npos) continue;
      seen.insert(id);
      std::string failure;
      for (int mode = 0; mode <= 1; ++mode) {
        if (t.scripting != -1 && t.scripting != mode) continue;
        const std::string actual = run(t, mode == 1);
        if (actual != t.expected) {
          failure = "  scripting " + std::string(mode ? "on" : "off") + (t.fragment ? ", context " + t.context : "") +
                    "\n  input:\n" + t.data + "\n  expected:\n" + t.expected + "  actual:\n" + actual;
          break;
        }
      }
      const bool is_listed = listed.contains(id);
      if (failure.empty() && !is_listed) {
        ++passed;
      } else if (!failure.empty() && is_listed) {
        ++known;
      } else if (failure.empty()) {
        ++failed;
        std::printf("FAIL %s: listed as a known failure but passes\n", id.c_str());
      } else {
        ++failed;
        std::printf("FAIL %s\n%s\n", id.c_str(), failure.c_str());
      }
    }
  }
  if (filter.empty()) {
    for (const std::string& k : listed) {
      if (!seen.contains(k)) {
        ++failed;
        std::printf("FAIL %s: listed as a known failure but no such case\n", k.c_str());
      }
    }
  }
  if (known) std::printf("known failures: %zu\n", known);
  std::printf("skipped: %zu (scripted/: needs a script engine)\n", skipped_scripted);
  std::printf("tree-construction%s: %zu passed, %zu failed\n", ahead ? " (tokenized ahead)" : "", passed, failed);
  return failed ? 1 : 0;
}
