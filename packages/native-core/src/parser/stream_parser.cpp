// Document parsing over input in pieces: the tokenizer restarted at the last token
// boundary over what is left of the input plus the new piece.
#include "parser/stream_parser.h"

#include <algorithm>
#include <optional>

#include "document/store_internals.h"
#include "html/tokenizer.h"
#include "html/tree_builder.h"
#include "parser/document_parser.h"
#include "parser/sink/html_sink.h"

namespace nc::parser {
namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

DocumentStore empty_document() {
  DocumentStore store = DocumentStore::new_empty_document();
  StoreInternals(store).defer_indexes();
  return store;
}

}  // namespace

struct StreamParser::State {
  explicit State(bool discard_bom) : State(empty_document(), discard_bom) {}
  State(DocumentStore&& store, bool discard_bom)
      : document(store.document()),
        sink(std::move(store), document),
        builder(sink, options()),
        tokenizer(std::string_view{}, html::Tokenizer::Options{false, nullptr, nullptr, true}),
        bom_pending(discard_bom) {
    builder.attach(tokenizer);
  }
  static html::ParseOptions options() {
    html::ParseOptions o;  // the one-shot parse's: scripting on, errors not collected
    o.report_errors = false;
    o.newlines_normalized = true;
    return o;
  }

  void append(std::string_view piece);
  void pump(bool final);

  NodeId document;
  HtmlSink sink;
  html::TreeBuilder<HtmlSink> builder;
  html::Tokenizer tokenizer;
  html::Tokenizer::Resume resume;
  // The input from the last place to go on from (newlines normalised, BOM gone).
  std::string input;
  std::string normalized;  // scratch for a piece holding CR
  // The size input must reach before the next run: twice what the last run left, so a
  // token that spans many pieces is tried a logarithmic number of times, not once each.
  std::size_t run_at = 1;
  bool bom_pending;
  bool after_cr = false;  // the last piece ended in CR: an LF opening the next one is its pair
  bool done = false;
};

void StreamParser::State::append(std::string_view piece) {
  if (piece.empty()) return;
  const bool pair_of_last_cr = after_cr && piece.front() == '\n';
  after_cr = piece.back() == '\r';
  if (pair_of_last_cr) piece.remove_prefix(1);
  input.append(
      html::Tokenizer::preprocess(piece, html::Tokenizer::Options{false, nullptr, nullptr, false}, normalized));
}

void StreamParser::State::pump(bool final) {
  if (bom_pending) {
    // A BOM split over pieces is only recognised once three bytes are there.
    if (!final && input.size() < byte_order_mark.size() && byte_order_mark.starts_with(input)) return;
    if (input.starts_with(byte_order_mark)) input.erase(0, byte_order_mark.size());
    bom_pending = false;
  }
  tokenizer.restart(input, resume, !final);
  std::size_t kept_from = 0;
  for (;;) {
    html::Token& token = builder.next_token();
    if (!final) {
      if (tokenizer.suspended()) {  // text up to the margin went out; go on from there
        kept_from = tokenizer.consumed();
        tokenizer.save_resume(resume);
        break;
      }
      // The token may read differently once more input is there: made again next time.
      if (tokenizer.consumed() == input.size()) break;
    }
    builder.process_token(token);
    if (token.kind == html::TokenKind::EndOfFile) {
      builder.finish();
      done = true;
      break;
    }
    if (tokenizer.between_tokens()) {
      kept_from = tokenizer.consumed();
      tokenizer.save_resume(resume);
    }
  }
  input.erase(0, kept_from);
  run_at = std::max<std::size_t>(2 * input.size(), 1);
}

StreamParser::StreamParser(bool discard_bom) : state_(std::make_unique<State>(discard_bom)) {}
StreamParser::~StreamParser() = default;

void StreamParser::write(std::string_view piece) {
  if (!state_ || state_->done) return;
  state_->append(piece);
  if (state_->input.size() >= state_->run_at) state_->pump(false);
}

StoreResult<DocumentStore> StreamParser::finish() {
  NC_CHECK(state_, "a stream parse finished twice");
  state_->pump(true);
  const bool repair = state_->sink.placed_table_under_paragraph_or_caption();
  auto [error, store] = std::move(state_->sink).finish();
  state_.reset();
  if (error) return std::unexpected(*error);
  if (repair) NC_TRY_VOID(normalize_malformed_table_content(store, store.document()));
  store.refresh_document_pointers();
  StoreInternals(store).shrink_to_fit();
  return std::move(store);
}

bool StreamParser::finished() const noexcept { return !state_; }

std::size_t StreamParser::retained_bytes() const noexcept { return state_ ? state_->input.size() : 0; }

}  // namespace nc::parser
