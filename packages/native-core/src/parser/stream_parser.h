// stream_parser.h: a document parse over input that arrives in pieces (an HTTP body).
// Each piece goes through the tokenizer and the tree builder as it comes, so what is
// kept of the input is only what no token could be made of yet: the bytes of an
// unfinished token, from its first byte (a tag cut short, "&am" waiting for "p;"),
// tried again once more has come. The finished document is the one a one-shot parse
// (parse_html_document) makes of all the pieces put together.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "document/document_store.h"

namespace nc::parser {

class StreamParser {
 public:
  // `discard_bom`: a byte-order mark at the start of the input is dropped (as the
  // one-shot parse of a string does; decoded bytes have lost theirs already).
  explicit StreamParser(bool discard_bom = true);
  ~StreamParser();
  StreamParser(const StreamParser&) = delete;
  StreamParser& operator=(const StreamParser&) = delete;

  // The next piece of the text (UTF-8 of whole characters; CR LF may be split).
  // Ignored once finished.
  void write(std::string_view piece);
  // The document of everything written: the rest of the input parsed to its end, then
  // the table repair and the document pointers, as in parse_html_document. Once only.
  [[nodiscard]] StoreResult<DocumentStore> finish();

  [[nodiscard]] bool finished() const noexcept;
  // Bytes of input held that no token has been made of yet.
  [[nodiscard]] std::size_t retained_bytes() const noexcept;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace nc::parser
