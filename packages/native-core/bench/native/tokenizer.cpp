// bench_tokenizer: tokenizer throughput over real pages.
//
//   bench_tokenizer [--seconds S | --passes N] [--repeat K] file...
//
// Reads every file, then tokenizes all of them again and again (one pass = every file
// K times in a row, default 1) until S seconds (default 2) have passed, or N passes are
// done, after one warm-up pass. K > 1 measures pages that are already in the cache, as
// a page just read is; bench/tokenizer.js gives the JavaScript tokenizers the same K. Start tags of the raw-text elements switch the state the way the tree
// builder would, so script and style bodies are tokenized as such; tokens are otherwise
// only glanced at (kind and sizes), like the no-op callbacks the JavaScript tokenizers
// get in bench/tokenizer.js. Prints MB/s (1 MB = 10^6 bytes of input) per file when
// there are few files, and always a final line
//   total: <files> files, <bytes> bytes, <passes> passes, <MB/s> MB/s
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "html/tokenizer.h"

namespace {

using State = html::Tokenizer::State;

// The state a start tag switches to, the way the tree builder would (0: none), looked up
// in a table so that the consumer adds no jump table of its own.
struct RawTextStates {
  std::uint8_t next[html::atom_count] = {};
  constexpr RawTextStates() {
    using html::Atom;
    auto set = [this](Atom a, State s) { next[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(s) + 1; };
    set(Atom::Script, State::ScriptData);
    for (Atom a : {Atom::Style, Atom::Xmp, Atom::Iframe, Atom::Noembed, Atom::Noframes, Atom::Noscript})
      set(a, State::Rawtext);
    set(Atom::Title, State::Rcdata);
    set(Atom::Textarea, State::Rcdata);
    set(Atom::Plaintext, State::Plaintext);
  }
};
constexpr RawTextStates raw_text_states;

std::uint64_t tokenize(std::string_view input) {
  html::Tokenizer tokenizer(input);
  std::uint64_t sum = 0;
  for (;;) {
    const html::Token& t = tokenizer.next();
    sum += static_cast<std::uint64_t>(t.kind) + t.name.size() + t.data.size() + t.attributes.size();
    if (t.kind == html::TokenKind::EndOfFile) return sum;
    if (t.kind != html::TokenKind::StartTag) continue;
    if (const std::uint8_t s = raw_text_states.next[static_cast<std::size_t>(t.atom)]) {
      tokenizer.switch_to(static_cast<State>(s - 1));
    }
  }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 2.0;
  std::size_t fixed_passes = 0;
  std::size_t repeat = 1;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--seconds" && i + 1 < argc) {
      budget = std::atof(argv[++i]);
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::max<std::size_t>(1, static_cast<std::size_t>(std::atol(argv[++i])));
    } else if (arg == "--passes" && i + 1 < argc) {
      fixed_passes = static_cast<std::size_t>(std::atol(argv[++i]));
    } else {
      paths.emplace_back(arg);
    }
  }
  if (paths.empty()) {
    std::fprintf(stderr, "usage: bench_tokenizer [--seconds S | --passes N] [--repeat K] file...\n");
    return 2;
  }
  std::vector<std::string> inputs;
  std::size_t total_bytes = 0;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "cannot read %s\n", path.c_str());
      return 2;
    }
    std::ostringstream s;
    s << in.rdbuf();
    inputs.push_back(s.str());
    total_bytes += inputs.back().size();
  }

  std::uint64_t checksum = 0;
  for (const auto& input : inputs) checksum += tokenize(input);  // warm-up

  if (inputs.size() <= 10 && fixed_passes == 0) {
    for (std::size_t f = 0; f < inputs.size(); ++f) {
      const auto start = std::chrono::steady_clock::now();
      std::size_t runs = 0;
      do {
        checksum += tokenize(inputs[f]);
        ++runs;
      } while (seconds_since(start) < budget / static_cast<double>(inputs.size()));
      const double mbps =
          static_cast<double>(inputs[f].size()) * static_cast<double>(runs) / seconds_since(start) / 1e6;
      std::printf("%s: %zu bytes, %zu runs, %.1f MB/s\n", paths[f].c_str(), inputs[f].size(), runs, mbps);
    }
  }

  const auto start = std::chrono::steady_clock::now();
  std::size_t passes = 0;
  do {
    for (const auto& input : inputs) {
      for (std::size_t k = 0; k < repeat; ++k) checksum += tokenize(input);
    }
    ++passes;
  } while (fixed_passes ? passes < fixed_passes : seconds_since(start) < budget);
  const double elapsed = seconds_since(start);
  const double mbps =
      static_cast<double>(total_bytes) * static_cast<double>(passes) * static_cast<double>(repeat) / elapsed / 1e6;
  std::printf("total: %zu files, %zu bytes, %zu passes, %.1f MB/s (checksum %llu)\n", inputs.size(), total_bytes,
              passes, mbps, static_cast<unsigned long long>(checksum));
  return 0;
}
