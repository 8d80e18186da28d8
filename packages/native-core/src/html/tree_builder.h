// tree_builder.h: the tree construction stage of the WHATWG HTML parser.
// Pulls tokens from the Tokenizer, runs them through the insertion modes and reports every
// tree-construction request to a TreeSink. Everything the rules decide (modes, foster
// parenting, the adoption agency algorithm, implied tags, foreign content) is decided
// here; the sink only builds. Nothing recurses: "reprocess the token" is a loop, the
// stacks are vectors.
//
// The builder is a template over its sink, so it lives in headers: this one holds the
// class, its state and the shared algorithms; the insertion modes are split by family
// into tree_builder_document.h (initial to after head, after body, framesets),
// tree_builder_body.h ("in body", "text"), tree_builder_table.h (the table modes and
// "in template") and tree_builder_foreign.h (the dispatcher and foreign content).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "html/active_formatting.h"
#include "html/atoms.h"
#include "html/foreign_content.h"
#include "html/open_elements.h"
#include "html/parse_options.h"
#include "html/quirks.h"
#include "html/tag_sets.h"
#include "html/thread_spare.h"
#include "html/token.h"
#include "html/token_pipe.h"
#include "html/tokenizer.h"
#include "html/tree_sink.h"

namespace html {

enum class InsertionMode : std::uint8_t {
  Initial,
  BeforeHtml,
  BeforeHead,
  InHead,
  InHeadNoscript,
  AfterHead,
  InBody,
  Text,
  InTable,
  InTableText,
  InCaption,
  InColumnGroup,
  InTableBody,
  InRow,
  InCell,
  InTemplate,
  AfterBody,
  InFrameset,
  AfterFrameset,
  AfterAfterBody,
  AfterAfterFrameset,
};

namespace detail {

constexpr bool is_html_whitespace(char c) noexcept {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Length of the leading run of whitespace characters.
inline std::size_t leading_whitespace(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && is_html_whitespace(s[i])) ++i;
  return i;
}

inline bool all_whitespace(std::string_view s) noexcept { return leading_whitespace(s) == s.size(); }

inline bool equals_ascii_ci(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x + 32);
    if (y >= 'A' && y <= 'Z') y = char(y + 32);
    if (x != y) return false;
  }
  return true;
}

inline std::uint64_t load_word(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}
inline std::uint64_t load_half(const char* p) noexcept {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// A fast hash of bytes, eight at a time. The tail comes from whole in-bounds loads (a
// copy of a variable length into a word would be a call, then a stalled reload).
inline std::uint64_t hash_bytes(std::string_view s, std::uint64_t h) noexcept {
  constexpr std::uint64_t k = 0x9e3779b97f4a7c15ull;
  const char* p = s.data();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    h = (h ^ load_word(p + i)) * k;
    h ^= h >> 29;
  }
  const std::size_t rest = n - i;
  std::uint64_t w = 0;
  if (rest != 0) {
    if (n >= 8) w = load_word(p + n - 8) >> (8 * (8 - rest));  // the last `rest` bytes
    else if (rest >= 4) w = load_half(p) | (load_half(p + rest - 4) << 32);
    else
      w = std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[rest / 2])) << 8 |
          std::uint64_t(std::uint8_t(p[rest - 1])) << 16;
  }
  h = (h ^ w ^ (std::uint64_t(n) << 56)) * k;
  return h ^ (h >> 32);
}

inline const TokenAttribute* find_attribute(const Token& t, Atom atom) noexcept {
  for (const TokenAttribute& a : t.attributes)
    if (a.atom == atom) return &a;
  return nullptr;
}

// The stack categories of each HTML element, by atom, worked out once at compile time.
constexpr std::array<std::uint16_t, atom_count> make_html_categories() {
  std::array<std::uint16_t, atom_count> table{};
  for (std::size_t i = 0; i < atom_count; ++i) {
    const Atom a = static_cast<Atom>(i);
    std::uint16_t c = bit(Category::Html);
    if (tags::default_scope.contains(a)) c |= bit(Category::DefaultBarrier);
    if (a == Atom::Ol || a == Atom::Ul) c |= bit(Category::ListItemBarrier);
    if (a == Atom::Button) c |= bit(Category::ButtonBarrier);
    if (tags::table_scope.contains(a)) c |= bit(Category::TableBarrier);
    if (tags::special.contains(a)) c |= bit(Category::Special);
    if (tags::special.contains(a) && a != Atom::Address && a != Atom::Div && a != Atom::P)
      c |= bit(Category::ListItemStop);
    if (tags::mode_anchors.contains(a)) c |= bit(Category::ModeAnchor);
    if (!tags::closable_at_end.contains(a)) c |= bit(Category::NeedsEndTag);
    table[i] = c;
  }
  return table;
}
inline constexpr std::array<std::uint16_t, atom_count> html_categories = make_html_categories();

}  // namespace detail

template <TreeSink Sink>
class TreeBuilder {
 public:
  using Handle = typename Sink::Handle;

  TreeBuilder(Sink& sink, const ParseOptions& options) : sink_(sink), options_(options) {
    ThreadSpare<TreeBuilder>::take(spares());
  }
  TreeBuilder(const TreeBuilder&) = delete;
  TreeBuilder& operator=(const TreeBuilder&) = delete;
  ~TreeBuilder() { ThreadSpare<TreeBuilder>::give_back(spares()); }

  // The whole input as a document; tokenized on the worker when `pipe` is active (a pipe
  // started over this same input, see start_token_pipe).
  void parse_document(std::string_view input, TokenPipe* pipe = nullptr);
  // The whole input as a fragment in the context element (HTML parsing fragment algorithm).
  void parse_fragment(std::string_view input, const QualifiedName& context);

  // Fed a token at a time, for input that arrives in pieces (the stream parser): the
  // caller takes each token from next_token(), may drop it unprocessed (it then runs the
  // tokenizer again from an earlier place), hands the rest to process_token(), and calls
  // finish() after the EndOfFile token. run() is this loop over one whole input.
  void attach(Tokenizer& tokenizer) noexcept { tokenizer_ = &tokenizer; }
  Token& next_token() {
    tokenizer_->set_adjusted_current_node_in_html_namespace(adjusted_current_node_is_html());
    return tokenizer_->next();  // trimmed in place, never copied
  }
  void process_token(Token& token) {
    if (ignore_next_lf_ && skip_ignored_lf(token)) return;
    process(token);
  }
  void finish() {
    stop_parsing();
    tokenizer_ = nullptr;
  }

 private:
  using Entry = OpenElement<Handle>;
  using FormattingList = ActiveFormattingElements<Handle>;
  enum class Step : std::uint8_t { Done, Reprocess };
  enum class AdoptionOutcome : std::uint8_t { Done, TreatAsAnyOtherEndTag };

  // Where a node goes: appended to parent, or, foster-parented, before `table` when it has
  // a parent and otherwise appended to `parent` (the element below the table).
  struct Place {
    Handle parent{};
    Handle table{};
    bool foster = false;
  };

  // The containers that outlive a parse, kept per thread (html/thread_spare.h).
  auto spares() {
    return std::tie(template_modes_, open_, formatting_, serial_flags_, pending_table_text_, attribute_buffer_,
                    saved_text_, saved_attributes_, recreated_attributes_);
  }

  // ---- driving --------------------------------------------------------------------
  void run(Tokenizer& tokenizer);
  // The same over tokens made ahead on the worker; at the first wrong prediction the
  // rest is tokenized here, from that point.
  void run_piped(TokenPipe& pipe);
  void run_rest(TokenPipe& pipe, std::size_t offset, Tokenizer::State state, std::string_view last_start_tag);
  // The token after `pre`, `listing` or `textarea` loses a leading LF; true when nothing
  // of it is left.
  bool skip_ignored_lf(Token& token) {
    ignore_next_lf_ = false;
    if (token.kind != TokenKind::Character || token.data.empty() || token.data.front() != '\n') return false;
    token.data.remove_prefix(1);
    return token.data.empty();
  }
  void process(Token& token) {
    while (dispatch(token) == Step::Reprocess) {
    }
  }
  Step dispatch(Token& token);  // tree construction dispatcher (tree_builder_foreign.h)
  Step process_in_mode(InsertionMode mode, Token& token);
  [[nodiscard]] bool adjusted_current_node_is_html() const noexcept;
  void stop_parsing();

  // ---- insertion modes --------------------------------------------------------------
  Step initial(Token& t);
  Step before_html(Token& t);
  Step before_head(Token& t);
  Step in_head(Token& t);
  Step in_head_noscript(Token& t);
  Step after_head(Token& t);
  Step in_body(Token& t);
  Step in_body_start_tag(Token& t);
  Step in_body_end_tag(Token& t);
  Step text(Token& t);
  Step in_table(Token& t);
  Step in_table_text(Token& t);
  Step in_caption(Token& t);
  Step in_column_group(Token& t);
  Step in_table_body(Token& t);
  Step in_row(Token& t);
  Step in_cell(Token& t);
  Step in_template(Token& t);
  Step after_body(Token& t);
  Step in_frameset(Token& t);
  Step after_frameset(Token& t);
  Step after_after_body(Token& t);
  Step after_after_frameset(Token& t);
  Step in_foreign_content(Token& t);

  // Shared pieces of modes.
  Step in_table_anything_else(Token& t);
  void in_body_characters(std::string_view data);
  void insert_whitespace_only(std::string_view data, std::string_view error_code = "unexpected-char-in-frameset");
  void any_other_end_tag_in_body(const Token& t);
  void start_template(Token& t);
  void end_template();
  void close_the_cell();
  Step close_caption_and_reprocess();

  // ---- the stack of open elements ---------------------------------------------------
  void push(const Entry& e);
  void pop();
  void pop_until_html(Atom atom);               // pops up to and including it
  void pop_until_one_of(const AtomSet& atoms);  // HTML elements of the set
  void pop_to_size(std::size_t size);
  void remove_from_stack(std::size_t index);
  [[nodiscard]] bool current_is(Atom atom) const noexcept { return open_.current().is_html(atom); }
  [[nodiscard]] bool current_is_one_of(const AtomSet& atoms) const noexcept {
    const Entry& e = open_.current();
    return e.ns == Namespace::Html && atoms.contains(e.atom);
  }
  [[nodiscard]] bool has_in_scope(Atom atom, Scope scope = Scope::Default) const noexcept {
    return open_.has_in_scope(key_of(atom), scope);
  }
  [[nodiscard]] bool has_any_in_scope(std::initializer_list<Atom> atoms, Scope scope) const noexcept;
  [[nodiscard]] bool template_on_stack() const noexcept { return open_.contains_html(key_of(Atom::Template)); }
  void generate_implied_end_tags(Atom except = Atom::Unknown);
  void generate_implied_end_tags_thoroughly();
  void close_p_element();
  void clear_stack_back_to(const AtomSet& atoms);
  void reset_insertion_mode();

  // ---- creating and inserting -------------------------------------------------------
  [[nodiscard]] Place appropriate_place() { return appropriate_place(open_.size() - 1); }
  [[nodiscard]] Place appropriate_place(std::size_t target_index);
  void insert_at(const Place& place, const Handle& node);
  void insert_text_at(const Place& place, std::string_view text);
  void insert_characters(std::string_view text) {
    const Entry& target = open_.current();
    if (!foster_parenting_ && !target.is_html(Atom::Template)) {
      if (!text.empty()) sink_.append_text(target.node, text);  // the common case
      return;
    }
    insert_text_at(appropriate_place(), text);
  }
  void insert_comment(const Token& t) { insert_at(appropriate_place(), sink_.create_comment(t.data)); }
  Entry create_element(Namespace ns, Atom atom, std::string_view name, std::span<const TokenAttribute> attributes);
  Entry create_element_for_token(const Token& t, Namespace ns) {
    return create_element(ns, t.atom, t.name, t.attributes);
  }
  Entry insert_element(const Token& t, Namespace ns = Namespace::Html);
  Entry insert_html_element(Atom atom);  // a start tag with no attributes, made up by the rules
  void insert_raw_text_element(const Token& t, Tokenizer::State state);
  void acknowledge_self_closing(const Token&) {}  // nothing observable beyond the tree
  [[nodiscard]] std::span<const Attribute> html_attributes(std::span<const TokenAttribute> attributes);

  // Names: stable texts and keys, also for names outside the atom table.
  [[nodiscard]] static NameKey key_of(Atom atom) noexcept { return NameKey(atom); }
  [[nodiscard]] NameKey key_of(Atom atom, std::string_view name);
  [[nodiscard]] std::optional<NameKey> find_key(Atom atom, std::string_view name) const;
  [[nodiscard]] std::string_view stable_name(Atom atom, std::string_view name);

  // ---- the list of active formatting elements ---------------------------------------
  void push_formatting_element(const Entry& e, const Token& t);
  void reconstruct_active_formatting_elements();
  AdoptionOutcome adoption_agency(const Token& t);
  Entry recreate_formatting_element(std::size_t list_index, const Place* place);
  [[nodiscard]] bool on_stack(std::uint32_t serial) const noexcept { return serial_flags_[serial] & on_stack_flag; }
  [[nodiscard]] bool in_list(std::uint32_t serial) const noexcept { return serial_flags_[serial] & in_list_flag; }
  void list_push(typename FormattingList::Entry e);
  void list_push_marker() { formatting_.push_marker(); }
  void list_insert(std::size_t index, typename FormattingList::Entry e);
  void list_erase(std::size_t index);
  void list_replace_node(std::size_t index, const Entry& e);
  void list_clear_to_last_marker();

  void error(std::string_view message) {
    if (options_.report_errors) sink_.parse_error(message);
  }
  static void tokenizer_error(void* self, ParseError e) {
    static_cast<TreeBuilder*>(self)->sink_.parse_error(parse_error_code(e));
  }

  static constexpr std::uint8_t on_stack_flag = 1, in_list_flag = 2;

  Sink& sink_;
  ParseOptions options_;
  Tokenizer* tokenizer_ = nullptr;

  InsertionMode mode_ = InsertionMode::Initial;
  InsertionMode original_mode_ = InsertionMode::Initial;
  std::vector<InsertionMode> template_modes_;
  OpenElements<Handle> open_;
  FormattingList formatting_;
  std::vector<std::uint8_t> serial_flags_;  // per element the builder made: on stack, in list
  std::optional<Entry> head_;               // the head element pointer
  std::optional<Entry> form_;               // the form element pointer
  std::optional<Entry> context_;            // the fragment case's context element
  QuirksMode quirks_ = QuirksMode::NoQuirks;
  bool frameset_ok_ = true;
  bool foster_parenting_ = false;
  bool ignore_next_lf_ = false;

  std::string pending_table_text_;  // "pending table character tokens"

  // Interned names outside the atom table: stable text for the sink, keys for the stack.
  // Owned one by one so that they never move; unlike a deque, empty costs no allocation.
  std::vector<std::unique_ptr<std::string>> name_storage_;
  std::unordered_map<std::string_view, NameKey> interned_;
  std::vector<Attribute> attribute_buffer_;
  // Copies of the tokens of formatting elements: append-only, bounded by the input.
  std::string saved_text_;
  std::vector<SavedAttribute> saved_attributes_;
  std::vector<TokenAttribute> recreated_attributes_;
};

// ---- driving ------------------------------------------------------------------------

template <TreeSink Sink>
void TreeBuilder<Sink>::parse_document(std::string_view input, TokenPipe* pipe) {
  if (pipe && pipe->active()) return run_piped(*pipe);
  Tokenizer tokenizer(
      input, Tokenizer::Options{options_.discard_bom, options_.report_errors ? &tokenizer_error : nullptr, this,
                                options_.newlines_normalized});
  run(tokenizer);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::parse_fragment(std::string_view input, const QualifiedName& context) {
  Tokenizer tokenizer(
      input, Tokenizer::Options{options_.discard_bom, options_.report_errors ? &tokenizer_error : nullptr, this});
  // The context element first (through the sink, so it gets its slot before the root).
  std::string_view context_name = context.local;
  std::string lowered;
  if (context.atom == Atom::Unknown) {
    lowered.assign(context_name);
    for (char& c : lowered)
      if (c >= 'A' && c <= 'Z') c = char(c + 32);
  }
  const Atom context_atom = context.atom != Atom::Unknown ? context.atom : lookup_atom(lowered);
  Entry ctx = create_element(context.ns, context_atom,
                             context.atom != Atom::Unknown ? atom_name(context_atom) : std::string_view(lowered), {});
  context_ = ctx;

  // The tokenizer state follows the context element (HTML elements only).
  if (context.ns == Namespace::Html) {
    const auto state = text_state_for(context_atom, options_.scripting && options_.context_scripting);
    if (state != Tokenizer::State::Data) tokenizer.switch_to(state);
  }
  // No set_last_start_tag: the tokenizer has emitted no start tag, so no end tag is
  // "appropriate" yet (`</script>` inside a script context stays text).

  // The html root, appended to the document; the parsed nodes go under it.
  Entry root = create_element(Namespace::Html, Atom::Html, "html", {});
  sink_.append(sink_.document(), root.node);
  push(root);
  if (ctx.is_html(Atom::Template)) template_modes_.push_back(InsertionMode::InTemplate);
  reset_insertion_mode();
  run(tokenizer);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::run(Tokenizer& tokenizer) {
  attach(tokenizer);
  for (;;) {
    Token& token = next_token();
    process_token(token);
    if (token.kind == TokenKind::EndOfFile) break;
  }
  finish();
}

template <TreeSink Sink>
void TreeBuilder<Sink>::run_piped(TokenPipe& pipe) {
  // The builder's switches land in this tokenizer, which never runs: after each token
  // its state says what the builder asked for (Data: nothing).
  Tokenizer requests(std::string_view{}, Tokenizer::Options{false, nullptr, nullptr, true});
  tokenizer_ = &requests;
  Token token;
  for (;;) {
    const PipeMarks& marks = pipe.next(token);
    if (marks.cdata != PipeMarks::Cdata::NotRead &&
        (marks.cdata == PipeMarks::Cdata::TakenAsHtml) != adjusted_current_node_is_html())
      return run_rest(pipe, marks.offset, marks.start_state, {});
    if (ignore_next_lf_ && skip_ignored_lf(token)) continue;
    const std::string_view name = token.kind == TokenKind::StartTag ? token.name : std::string_view{};
    requests.switch_to(Tokenizer::State::Data);
    process(token);
    if (token.kind == TokenKind::EndOfFile) break;
    if (requests.state() != marks.predicted) return run_rest(pipe, marks.offset, requests.state(), name);
  }
  stop_parsing();
  tokenizer_ = nullptr;
}

template <TreeSink Sink>
void TreeBuilder<Sink>::run_rest(TokenPipe& pipe, std::size_t offset, Tokenizer::State state,
                                 std::string_view last_start_tag) {
  pipe.stop();
  Tokenizer tokenizer(pipe.text().substr(offset), Tokenizer::Options{false, nullptr, nullptr, true});
  tokenizer.switch_to(state);
  if (!last_start_tag.empty()) tokenizer.set_last_start_tag(last_start_tag);
  run(tokenizer);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::stop_parsing() {
  // "Stop parsing": pop all the nodes off the stack of open elements.
  while (!open_.empty()) pop();
}

template <TreeSink Sink>
bool TreeBuilder<Sink>::adjusted_current_node_is_html() const noexcept {
  if (open_.empty()) return true;
  if (context_ && open_.size() == 1) return context_->ns == Namespace::Html;
  return open_.current().ns == Namespace::Html;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Step TreeBuilder<Sink>::process_in_mode(InsertionMode mode, Token& t) {
  switch (mode) {
    case InsertionMode::Initial: return initial(t);
    case InsertionMode::BeforeHtml: return before_html(t);
    case InsertionMode::BeforeHead: return before_head(t);
    case InsertionMode::InHead: return in_head(t);
    case InsertionMode::InHeadNoscript: return in_head_noscript(t);
    case InsertionMode::AfterHead: return after_head(t);
    case InsertionMode::InBody: return in_body(t);
    case InsertionMode::Text: return text(t);
    case InsertionMode::InTable: return in_table(t);
    case InsertionMode::InTableText: return in_table_text(t);
    case InsertionMode::InCaption: return in_caption(t);
    case InsertionMode::InColumnGroup: return in_column_group(t);
    case InsertionMode::InTableBody: return in_table_body(t);
    case InsertionMode::InRow: return in_row(t);
    case InsertionMode::InCell: return in_cell(t);
    case InsertionMode::InTemplate: return in_template(t);
    case InsertionMode::AfterBody: return after_body(t);
    case InsertionMode::InFrameset: return in_frameset(t);
    case InsertionMode::AfterFrameset: return after_frameset(t);
    case InsertionMode::AfterAfterBody: return after_after_body(t);
    case InsertionMode::AfterAfterFrameset: return after_after_frameset(t);
  }
  return Step::Done;
}

// ---- names --------------------------------------------------------------------------

template <TreeSink Sink>
NameKey TreeBuilder<Sink>::key_of(Atom atom, std::string_view name) {
  if (atom != Atom::Unknown) return NameKey(atom);
  if (auto it = interned_.find(name); it != interned_.end()) return it->second;
  const std::string& stored = *name_storage_.emplace_back(std::make_unique<std::string>(name));
  const NameKey key = NameKey(atom_count + interned_.size());
  interned_.emplace(std::string_view(stored), key);
  return key;
}

template <TreeSink Sink>
std::optional<NameKey> TreeBuilder<Sink>::find_key(Atom atom, std::string_view name) const {
  if (atom != Atom::Unknown) return NameKey(atom);
  if (auto it = interned_.find(name); it != interned_.end()) return it->second;
  return std::nullopt;
}

template <TreeSink Sink>
std::string_view TreeBuilder<Sink>::stable_name(Atom atom, std::string_view name) {
  if (atom != Atom::Unknown) return atom_name(atom);
  const NameKey key = key_of(atom, name);
  return *name_storage_[key - atom_count];
}

// ---- the stack of open elements -----------------------------------------------------

template <TreeSink Sink>
void TreeBuilder<Sink>::push(const Entry& e) {
  serial_flags_[e.serial] |= on_stack_flag;
  open_.push(e);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::pop() {
  const Entry e = open_.pop();
  serial_flags_[e.serial] &= std::uint8_t(~on_stack_flag);
  if constexpr (SinkHearsOptionPops<Sink>) {
    if (e.is_html(Atom::Option)) sink_.option_popped(e.node);
  }
}

template <TreeSink Sink>
void TreeBuilder<Sink>::pop_until_html(Atom atom) {
  while (!open_.empty()) {
    const bool found = open_.current().is_html(atom);
    pop();
    if (found) return;
  }
}

template <TreeSink Sink>
void TreeBuilder<Sink>::pop_until_one_of(const AtomSet& atoms) {
  while (!open_.empty()) {
    const bool found = current_is_one_of(atoms);
    pop();
    if (found) return;
  }
}

template <TreeSink Sink>
void TreeBuilder<Sink>::pop_to_size(std::size_t size) {
  while (open_.size() > size) pop();
}

template <TreeSink Sink>
void TreeBuilder<Sink>::remove_from_stack(std::size_t index) {
  serial_flags_[open_[index].serial] &= std::uint8_t(~on_stack_flag);
  if (index + 1 == open_.size()) {
    open_.pop();
  } else {
    open_.erase(index);
  }
}

template <TreeSink Sink>
bool TreeBuilder<Sink>::has_any_in_scope(std::initializer_list<Atom> atoms, Scope scope) const noexcept {
  std::int64_t at = OpenElements<Handle>::none;
  for (Atom a : atoms) at = std::max(at, open_.top_html(key_of(a)));
  return open_.has_position_in_scope(at, scope);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::generate_implied_end_tags(Atom except) {
  while (current_is_one_of(tags::implied_end) && open_.current().atom != except) pop();
}

template <TreeSink Sink>
void TreeBuilder<Sink>::generate_implied_end_tags_thoroughly() {
  while (current_is_one_of(tags::implied_end_thorough)) pop();
}

template <TreeSink Sink>
void TreeBuilder<Sink>::close_p_element() {
  generate_implied_end_tags(Atom::P);
  if (!current_is(Atom::P)) error("unexpected-open-element-closing-p");
  pop_until_html(Atom::P);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::clear_stack_back_to(const AtomSet& atoms) {
  while (!current_is_one_of(atoms)) pop();
}

template <TreeSink Sink>
void TreeBuilder<Sink>::reset_insertion_mode() {
  // "Reset the insertion mode appropriately". Only the elements that decide a mode stop
  // the walk, so we visit just those (from the top), then the bottom one.
  std::int64_t top = open_.top_of(Category::ModeAnchor);
  for (;;) {
    const bool last = top <= 0;
    const Entry* node = nullptr;
    if (last) {
      if (context_) node = &*context_;
      else if (!open_.empty()) node = &open_[0];
    } else {
      node = &open_[std::size_t(top)];
    }
    if (node && node->ns == Namespace::Html) {
      switch (node->atom) {
        case Atom::Td:
        case Atom::Th:
          if (!last) {
            mode_ = InsertionMode::InCell;
            return;
          }
          break;
        case Atom::Tr: mode_ = InsertionMode::InRow; return;
        case Atom::Tbody:
        case Atom::Thead:
        case Atom::Tfoot: mode_ = InsertionMode::InTableBody; return;
        case Atom::Caption: mode_ = InsertionMode::InCaption; return;
        case Atom::Colgroup: mode_ = InsertionMode::InColumnGroup; return;
        case Atom::Table: mode_ = InsertionMode::InTable; return;
        case Atom::Template: mode_ = template_modes_.empty() ? InsertionMode::InBody : template_modes_.back(); return;
        case Atom::Head:
          if (!last) {
            mode_ = InsertionMode::InHead;
            return;
          }
          break;
        case Atom::Body: mode_ = InsertionMode::InBody; return;
        case Atom::Frameset: mode_ = InsertionMode::InFrameset; return;
        case Atom::Html: mode_ = head_ ? InsertionMode::AfterHead : InsertionMode::BeforeHead; return;
        default: break;
      }
    }
    if (last) {
      mode_ = InsertionMode::InBody;
      return;
    }
    // The next anchor below this one.
    std::int64_t next = top - 1;
    while (next > 0 && !open_[std::size_t(next)].is(Category::ModeAnchor)) --next;
    top = next;
  }
}

// ---- creating and inserting ---------------------------------------------------------

template <TreeSink Sink>
typename TreeBuilder<Sink>::Place TreeBuilder<Sink>::appropriate_place(std::size_t target_index) {
  // "Appropriate place for inserting a node", with the target given by its stack position.
  const Entry& target = open_[target_index];
  if (foster_parenting_ && target.ns == Namespace::Html &&
      (target.atom == Atom::Table || target.atom == Atom::Tbody || target.atom == Atom::Tfoot ||
       target.atom == Atom::Thead || target.atom == Atom::Tr)) {
    const std::int64_t last_template = open_.top_html(key_of(Atom::Template));
    const std::int64_t last_table = open_.top_html(key_of(Atom::Table));
    if (last_template != OpenElements<Handle>::none &&
        (last_table == OpenElements<Handle>::none || last_template > last_table))
      return Place{sink_.template_contents(open_[std::size_t(last_template)].node)};
    if (last_table == OpenElements<Handle>::none) return Place{open_[0].node};  // fragment case
    const Entry& previous = open_[std::size_t(last_table - 1)];
    Handle parent = previous.is_html(Atom::Template) ? sink_.template_contents(previous.node) : previous.node;
    return Place{parent, open_[std::size_t(last_table)].node, true};
  }
  if (target.is_html(Atom::Template)) return Place{sink_.template_contents(target.node)};
  return Place{target.node};
}

template <TreeSink Sink>
void TreeBuilder<Sink>::insert_at(const Place& place, const Handle& node) {
  if (place.foster) sink_.append_based_on_parent_node(place.table, place.parent, node);
  else sink_.append(place.parent, node);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::insert_text_at(const Place& place, std::string_view text) {
  if (text.empty()) return;
  if (place.foster) sink_.append_text_based_on_parent_node(place.table, place.parent, text);
  else sink_.append_text(place.parent, text);
}

template <TreeSink Sink>
std::span<const Attribute> TreeBuilder<Sink>::html_attributes(std::span<const TokenAttribute> attributes) {
  attribute_buffer_.clear();
  for (const TokenAttribute& a : attributes)
    attribute_buffer_.push_back(Attribute{QualifiedName{Namespace::None, a.atom, a.name, {}}, a.value});
  return attribute_buffer_;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Entry TreeBuilder<Sink>::create_element(Namespace ns, Atom atom, std::string_view name,
                                                                    std::span<const TokenAttribute> attributes) {
  // "Create an element for a token": the name (adjusted in SVG), the attributes (adjusted
  // in foreign content), the creation flags; then the entry the stack will keep.
  Entry e;
  e.atom = atom;
  e.ns = ns;
  e.key = key_of(atom, name);
  QualifiedName qname{ns, atom, stable_name(atom, name), {}};
  if constexpr (SinkTakesTokenAttributes<Sink>) {
    if (ns == Namespace::Html) {  // attributes as they are: no adjustment in HTML
      e.categories = detail::html_categories[std::size_t(atom)];
      e.node = sink_.create_html_element(qname, attributes, ElementFlags{atom == Atom::Template, false});
      e.serial = std::uint32_t(serial_flags_.size());
      serial_flags_.push_back(0);
      return e;
    }
  }
  if (ns == Namespace::Svg) {
    const std::string_view adjusted = adjust_svg_tag_name(qname.local);
    qname.local = adjusted;  // static text when adjusted, the stable name otherwise
  }

  ElementFlags flags;
  attribute_buffer_.clear();
  for (const TokenAttribute& a : attributes) {
    Attribute attr{QualifiedName{Namespace::None, a.atom, a.name, {}}, a.value};
    if (ns != Namespace::Html) {
      if (ns == Namespace::Svg) attr.name.local = adjust_svg_attribute_name(a.name);
      else if (ns == Namespace::MathMl) attr.name.local = adjust_mathml_attribute_name(a.name);
      ForeignAttributeName foreign;
      if (adjust_foreign_attribute(a.name, foreign)) {
        attr.name.ns = foreign.ns;
        attr.name.prefix = foreign.prefix;
        attr.name.local = foreign.local;
        attr.name.atom = lookup_atom(foreign.local);
      }
    }
    attribute_buffer_.push_back(attr);
  }

  if (ns != Namespace::Html) e.categories |= bit(Category::NeedsEndTag);
  switch (ns) {
    case Namespace::Html:
      e.categories = detail::html_categories[std::size_t(atom)];
      flags.template_element = atom == Atom::Template;
      break;
    case Namespace::MathMl:
      if (tags::mathml_text_integration_points.contains(atom)) {
        e.categories |= bit(Category::DefaultBarrier) | bit(Category::Special) | bit(Category::ListItemStop) |
                        bit(Category::MathMlTextIntegrationPoint);
      } else if (atom == Atom::AnnotationXml) {
        e.categories |= bit(Category::DefaultBarrier) | bit(Category::Special) | bit(Category::ListItemStop);
        for (const TokenAttribute& a : attributes) {
          if (a.atom == Atom::Encoding && (detail::equals_ascii_ci(a.value, "text/html") ||
                                           detail::equals_ascii_ci(a.value, "application/xhtml+xml"))) {
            flags.annotation_xml_integration_point = true;
            e.categories |= bit(Category::HtmlIntegrationPoint);
          }
        }
      }
      break;
    case Namespace::Svg:
      if (tags::svg_html_integration_points.contains(atom))
        e.categories |= bit(Category::DefaultBarrier) | bit(Category::Special) | bit(Category::ListItemStop) |
                        bit(Category::HtmlIntegrationPoint);
      break;
    default: break;
  }

  e.node = sink_.create_element(qname, attribute_buffer_, flags);
  e.serial = std::uint32_t(serial_flags_.size());
  serial_flags_.push_back(0);
  return e;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Entry TreeBuilder<Sink>::insert_element(const Token& t, Namespace ns) {
  // "Insert a foreign element" (an HTML element when ns is Html): place, create, insert, push.
  if (!foster_parenting_ && !open_.current().is_html(Atom::Template)) {  // the common case
    const Handle parent = open_.current().node;
    Entry e = create_element_for_token(t, ns);
    sink_.append(parent, e.node);
    push(e);
    return e;
  }
  const Place place = appropriate_place();
  Entry e = create_element_for_token(t, ns);
  insert_at(place, e.node);
  push(e);
  return e;
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Entry TreeBuilder<Sink>::insert_html_element(Atom atom) {
  Token t;
  t.kind = TokenKind::StartTag;
  t.atom = atom;
  t.name = atom_name(atom);
  return insert_element(t);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::insert_raw_text_element(const Token& t, Tokenizer::State state) {
  // "Generic raw text element parsing algorithm" / "generic RCDATA element parsing algorithm".
  insert_element(t);
  tokenizer_->switch_to(state);
  original_mode_ = mode_;
  mode_ = InsertionMode::Text;
}

// ---- the list of active formatting elements -----------------------------------------

template <TreeSink Sink>
void TreeBuilder<Sink>::list_push(typename FormattingList::Entry e) {
  if (!e.marker) serial_flags_[e.serial] |= in_list_flag;
  formatting_.push(std::move(e));
}

template <TreeSink Sink>
void TreeBuilder<Sink>::list_insert(std::size_t index, typename FormattingList::Entry e) {
  serial_flags_[e.serial] |= in_list_flag;
  formatting_.insert(index, std::move(e));
}

template <TreeSink Sink>
void TreeBuilder<Sink>::list_erase(std::size_t index) {
  if (!formatting_[index].marker) serial_flags_[formatting_[index].serial] &= std::uint8_t(~in_list_flag);
  formatting_.erase(index);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::list_replace_node(std::size_t index, const Entry& e) {
  serial_flags_[formatting_[index].serial] &= std::uint8_t(~in_list_flag);
  serial_flags_[e.serial] |= in_list_flag;
  formatting_.replace_node(index, e.node, e.serial);
}

template <TreeSink Sink>
void TreeBuilder<Sink>::list_clear_to_last_marker() {
  while (!formatting_.empty()) {
    const bool marker = formatting_.back().marker;
    list_erase(formatting_.size() - 1);
    if (marker) break;
  }
}

template <TreeSink Sink>
void TreeBuilder<Sink>::push_formatting_element(const Entry& e, const Token& t) {
  // "Push onto the list of active formatting elements", with the Noah's Ark clause.
  typename FormattingList::Entry entry;
  entry.node = e.node;
  entry.serial = e.serial;
  entry.atom = e.atom;
  entry.first_attribute = std::uint32_t(saved_attributes_.size());
  entry.attribute_count = std::uint32_t(t.attributes.size());
  std::uint64_t attribute_sum = 0;
  for (const TokenAttribute& a : t.attributes) {
    SavedAttribute saved;
    saved.atom = a.atom;
    saved.name = std::uint32_t(saved_text_.size());
    saved.name_size = std::uint32_t(a.name.size());
    saved_text_.append(a.name);
    saved.value = std::uint32_t(saved_text_.size());
    saved.value_size = std::uint32_t(a.value.size());
    saved_text_.append(a.value);
    saved_attributes_.push_back(saved);
    // The signature only filters for the Noah's Ark clause, which then compares exactly.
    attribute_sum += detail::hash_bytes(a.value, detail::hash_bytes(a.name, std::uint64_t(a.atom) + 1));
  }
  entry.signature = (attribute_sum ^ (std::uint64_t(t.attributes.size()) * 0x100000001b3ull)) * 0x9e3779b97f4a7c15ull +
                    std::uint64_t(e.atom);

  if (const std::uint32_t total = formatting_.count_of_signature(entry.signature); total >= 3) {
    auto name_of = [&](const SavedAttribute& a) { return std::string_view(saved_text_).substr(a.name, a.name_size); };
    auto value_of = [&](const SavedAttribute& a) {
      return std::string_view(saved_text_).substr(a.value, a.value_size);
    };
    auto same = [&](const typename FormattingList::Entry& other) {
      if (other.atom != entry.atom || other.attribute_count != entry.attribute_count) return false;
      for (std::uint32_t i = 0; i < entry.attribute_count; ++i) {
        const SavedAttribute& a = saved_attributes_[entry.first_attribute + i];
        bool found = false;
        for (std::uint32_t j = 0; j < other.attribute_count; ++j) {
          const SavedAttribute& b = saved_attributes_[other.first_attribute + j];
          if (name_of(a) == name_of(b)) {
            found = value_of(a) == value_of(b);
            break;
          }
        }
        if (!found) return false;
      }
      return true;
    };
    // Walk back to the last marker, or until every entry with the signature was seen.
    std::size_t matches = 0, seen = 0;
    std::int64_t earliest = -1;
    for (std::size_t i = formatting_.size(); i-- > 0 && seen < total;) {
      if (formatting_[i].marker) break;
      if (formatting_[i].signature != entry.signature) continue;
      ++seen;
      if (same(formatting_[i])) {
        ++matches;
        earliest = std::int64_t(i);
      }
    }
    if (matches >= 3) list_erase(std::size_t(earliest));
  }
  list_push(std::move(entry));
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::Entry TreeBuilder<Sink>::recreate_formatting_element(std::size_t list_index,
                                                                                 const Place* place) {
  // An element for the token the entry was made for: same name, same attributes.
  const auto& saved = formatting_[list_index];
  recreated_attributes_.clear();
  const std::string_view text = saved_text_;
  for (std::uint32_t i = 0; i < saved.attribute_count; ++i) {
    const SavedAttribute& a = saved_attributes_[saved.first_attribute + i];
    recreated_attributes_.push_back(
        TokenAttribute{text.substr(a.name, a.name_size), a.atom, text.substr(a.value, a.value_size)});
  }
  Entry e = create_element(Namespace::Html, saved.atom, atom_name(saved.atom), recreated_attributes_);
  if (place) insert_at(*place, e.node);
  return e;
}

template <TreeSink Sink>
void TreeBuilder<Sink>::reconstruct_active_formatting_elements() {
  if (formatting_.empty()) return;
  std::size_t i = formatting_.size() - 1;
  if (formatting_[i].marker || on_stack(formatting_[i].serial)) return;
  // Rewind to the entry after the last marker or open element, then create forward.
  while (i > 0 && !(formatting_[i - 1].marker || on_stack(formatting_[i - 1].serial))) --i;
  for (; i < formatting_.size(); ++i) {
    const Place place = appropriate_place();
    Entry e = recreate_formatting_element(i, &place);
    push(e);
    list_replace_node(i, e);
  }
}

template <TreeSink Sink>
typename TreeBuilder<Sink>::AdoptionOutcome TreeBuilder<Sink>::adoption_agency(const Token& t) {
  const Atom subject = t.atom;
  constexpr std::int64_t none = OpenElements<Handle>::none;
  // 2. The current node is the subject and not a formatting element in the list: pop it.
  if (current_is(subject) && !in_list(open_.current().serial)) {
    pop();
    return AdoptionOutcome::Done;
  }
  // 3-4. The outer loop, at most eight times.
  for (int outer = 0; outer < 8; ++outer) {
    // 4.3. The formatting element: the last one with the subject's tag after the last marker.
    const std::int64_t fe_list = formatting_.find_after_last_marker(subject);
    if (fe_list < 0) return AdoptionOutcome::TreatAsAnyOtherEndTag;
    const auto fe_serial = formatting_[std::size_t(fe_list)].serial;
    // 4.4. Not open: drop it from the list.
    if (!on_stack(fe_serial)) {
      error("adoption-agency-1.2");
      list_erase(std::size_t(fe_list));
      return AdoptionOutcome::Done;
    }
    const std::int64_t fe_index = open_.find_html(fe_serial, key_of(subject));
    // 4.5. Open but out of scope: ignore the tag.
    if (!open_.has_position_in_scope(fe_index, Scope::Default)) {
      error("adoption-agency-4.4");
      return AdoptionOutcome::Done;
    }
    // 4.6.
    if (fe_index != std::int64_t(open_.size()) - 1) error("adoption-agency-1.3");
    // 4.7-4.8. The furthest block: the first special element above it on the stack; without
    // one, the formatting element and everything above it are popped.
    const std::int64_t fb_index = open_.next_of(Category::Special, std::size_t(fe_index));
    if (fb_index == none) {
      pop_to_size(std::size_t(fe_index));
      list_erase(std::size_t(fe_list));
      return AdoptionOutcome::Done;
    }
    // 4.9-4.12.
    const std::size_t common_ancestor = std::size_t(fe_index) - 1;
    std::size_t bookmark = std::size_t(fe_list);
    const Entry furthest_block = open_[std::size_t(fb_index)];
    Entry last_node = furthest_block;
    // 4.13. The inner loop, walking back from the furthest block. Removals from the stack
    // are marked and done in one pass afterwards (the standard removes them one by one;
    // the stack comes out the same, without a linear shift per node).
    std::vector<std::size_t> removed;
    std::size_t node_index = std::size_t(fb_index);
    for (int inner = 1;; ++inner) {
      --node_index;
      if (node_index == std::size_t(fe_index)) break;
      Entry node = open_[node_index];
      if (inner > 3 && in_list(node.serial)) {
        const std::int64_t li = formatting_.find_serial(node.serial);
        list_erase(std::size_t(li));
        if (std::size_t(li) < bookmark) --bookmark;
      }
      if (!in_list(node.serial)) {
        removed.push_back(node_index);
        serial_flags_[node.serial] &= std::uint8_t(~on_stack_flag);
        continue;
      }
      // A new element for the node's token replaces it in the list and on the stack.
      const std::size_t li = std::size_t(formatting_.find_serial(node.serial));
      Entry copy = recreate_formatting_element(li, nullptr);
      list_replace_node(li, copy);
      serial_flags_[node.serial] &= std::uint8_t(~on_stack_flag);
      serial_flags_[copy.serial] |= on_stack_flag;
      open_.replace(node_index, copy);
      if (last_node.serial == furthest_block.serial) bookmark = li + 1;
      sink_.remove_from_parent(last_node.node);
      sink_.append(copy.node, last_node.node);
      last_node = copy;
    }
    // 4.14. The last node goes where the common ancestor takes children.
    sink_.remove_from_parent(last_node.node);
    insert_at(appropriate_place(common_ancestor), last_node.node);
    // 4.15-4.17. A new formatting element takes the furthest block's children.
    const std::size_t fe_list_now = std::size_t(formatting_.find_serial(fe_serial));
    Entry replacement = recreate_formatting_element(fe_list_now, nullptr);
    sink_.reparent_children(furthest_block.node, replacement.node);
    sink_.append(furthest_block.node, replacement.node);
    // 4.18. In the list, at the bookmark, instead of the formatting element.
    {
      auto entry = formatting_[fe_list_now];
      entry.node = replacement.node;
      entry.serial = replacement.serial;
      list_erase(fe_list_now);
      if (fe_list_now < bookmark) --bookmark;
      list_insert(bookmark, std::move(entry));
    }
    // 4.19. On the stack: the formatting element and the marked nodes go, the new element
    // goes just below (after) the furthest block.
    serial_flags_[fe_serial] &= std::uint8_t(~on_stack_flag);
    serial_flags_[replacement.serial] |= on_stack_flag;
    if (removed.empty()) {
      open_.move_up(std::size_t(fe_index), std::size_t(fb_index), replacement);
    } else {
      std::vector<Entry> tail;
      tail.reserve(open_.size() - std::size_t(fe_index));
      std::size_t r = removed.size();  // removed is in descending order
      for (std::size_t i = std::size_t(fe_index) + 1; i < open_.size(); ++i) {
        if (r > 0 && removed[r - 1] == i) {
          --r;
          continue;
        }
        tail.push_back(open_[i]);
        if (i == std::size_t(fb_index)) tail.push_back(replacement);
      }
      open_.replace_tail(std::size_t(fe_index), tail);
    }
  }
  return AdoptionOutcome::Done;
}

}  // namespace html

#include "html/tree_builder_document.h"
#include "html/tree_builder_body.h"
#include "html/tree_builder_table.h"
#include "html/tree_builder_foreign.h"

namespace html {

// Starts tokenizing `input` on the worker when the options allow it (a document of at
// least tokenize_ahead_from bytes, errors not reported) and the worker is free; otherwise
// the pipe is inactive. Starting it before the sink is set up lets the two overlap.
[[nodiscard]] inline TokenPipe start_token_pipe(std::string_view input, const ParseOptions& options) {
  const bool wanted = !options.report_errors && input.size() >= options.tokenize_ahead_from;
  return TokenPipe(input, wanted, options.discard_bom, options.scripting, options.newlines_normalized);
}

// Parse a whole document into the sink (through `pipe` when it is active; it must have
// been started over this input with these options).
template <TreeSink S>
void parse_document(std::string_view input, S& sink, const ParseOptions& options = {}, TokenPipe* pipe = nullptr) {
  TreeBuilder<S> builder(sink, options);
  builder.parse_document(input, pipe);
}

// Parse a fragment against a context element (any namespace) into the sink: the context
// element is created first, then an `html` root appended to the sink's document, and the
// parsed nodes go under that root.
template <TreeSink S>
void parse_fragment(std::string_view input, const QualifiedName& context, S& sink, const ParseOptions& options = {}) {
  TreeBuilder<S> builder(sink, options);
  builder.parse_fragment(input, context);
}

}  // namespace html
