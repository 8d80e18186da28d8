// token_pipe.h: tokenizing a document on a second thread while the tree builder runs.
// The tokenizer and the tree builder each take about half of a parse, and the builder
// tells the tokenizer only two things: which state to go on in after some start tags
// (RCDATA after `title`, script data after `script`, ...) and, at a "<![CDATA[", whether
// the adjusted current node is foreign. A worker thread runs a tokenizer ahead of the
// builder and predicts both from the tags it has seen; every token carries what was
// assumed for it. The builder checks each assumption as it reaches the token, and at the
// first wrong one (an SVG `style`, a `textarea` the builder ignored, ...) stops the worker
// and tokenizes the rest itself from that point, where a fresh tokenizer in the right
// state goes on exactly as the single-threaded one would have. So the tree never depends
// on a guess; a wrong guess only costs the second thread for the rest of that document.
//
// Tokens travel in chunks through a small ring. Their strings stay views: of the input
// where the tokenizer made them from the input, else of a copy in the chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "html/token.h"
#include "html/tokenizer.h"

namespace html {

// What the worker assumed for a token, for the builder to check.
struct PipeMarks {
  // The state the worker went on in after this token (Data unless it predicted a switch).
  Tokenizer::State predicted = Tokenizer::State::Data;
  // The state the next() that made this token started in.
  Tokenizer::State start_state = Tokenizer::State::Data;
  // Whether that next() read the CDATA flag, and as which value.
  enum class Cdata : std::uint8_t { NotRead, TakenAsHtml, TakenAsForeign } cdata = Cdata::NotRead;
  // Where to go on: for a token whose CDATA guess was wrong, consumed() when the next()
  // that made it started; for any other, consumed() after it was handed out.
  std::size_t offset = 0;
};

class TokenPipe {
 public:
  // Claims the worker for a parse of `input`. When it is busy (another thread's parse) or
  // cannot be started, the pipe is inactive and the caller tokenizes by itself.
  // A pipe that is not `wanted` stays inactive.
  TokenPipe(std::string_view input, bool wanted, bool discard_bom, bool scripting, bool newlines_normalized);
  ~TokenPipe();  // stops the worker and waits for it
  TokenPipe(const TokenPipe&) = delete;
  TokenPipe& operator=(const TokenPipe&) = delete;

  [[nodiscard]] bool active() const noexcept { return active_; }
  // The next token, in order, into `token` (the last one is EndOfFile); its strings and
  // attributes stay valid until the next call.
  [[nodiscard]] const PipeMarks& next(Token& token);
  // Stops the worker and waits until it has let go of everything. The input as the
  // worker tokenized it (BOM dropped, newlines normalised; offsets above count in it)
  // stays readable until the pipe is destroyed.
  void stop() noexcept;
  [[nodiscard]] std::string_view text() const noexcept;

 private:
  bool active_ = false;
  bool stopped_ = false;
  std::uint32_t chunk_ = 0;   // chunks read so far
  std::size_t position_ = 0;  // within the current chunk
  bool have_chunk_ = false;
  PipeMarks marks_;
  std::vector<TokenAttribute> attributes_;  // the current token's
};

}  // namespace html
