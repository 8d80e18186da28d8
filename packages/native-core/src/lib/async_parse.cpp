// Parsing on the libuv thread pool, and parsing UTF-8 bytes. The JavaScript thread only
// copies the input (a string's UTF-16 form as it is, bytes as they are; in pieces the
// loader hands over across turns of the event loop, so no single turn copies a whole
// large document) and wraps the finished store; transcoding, repairs, tokenizing, tree
// construction and the store are done on a pool thread.
#include "lib/async_parse.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/instance.h"
#include "lib/invoke.h"
#include "lib/js_string.h"
#include "lib/parse_defaults.h"
#include "lib/utf8_input.h"
#include "parser/document_parser.h"
#include "query/queries.h"
#include "query/selector_cache.h"

namespace nc::napi {
namespace {

// Blocks for the input the JavaScript thread copies, kept for reuse by every thread.
// A fresh block costs that thread a page fault per 4 KiB as the copy first touches it,
// which is most of what copying the input costs; a block given back after its parse
// is already resident. Pieces are at most 1 MiB (js/parse.js), so one size serves.
class BlockShelf {
 public:
  static constexpr std::size_t block_bytes = (std::size_t{1} << 20) + 64;

  // nullptr when the memory cannot be had. A small piece with no block on the shelf
  // takes just what it needs (and that is freed, not shelved, when it is given back).
  char* take(std::size_t bytes, std::size_t& capacity) {
    capacity = bytes;
    if (bytes > block_bytes) return new (std::nothrow) char[bytes];
    {
      std::lock_guard lock(mutex_);
      if (count_) {
        capacity = block_bytes;
        return blocks_[--count_];
      }
    }
    if (bytes > small_bytes) capacity = block_bytes;
    return new (std::nothrow) char[capacity];
  }
  // `capacity` as take gave it.
  void give_back(char* block, std::size_t capacity) noexcept {
    if (capacity == block_bytes) {
      std::lock_guard lock(mutex_);
      if (count_ < most_kept) {
        blocks_[count_++] = block;
        return;
      }
    }
    delete[] block;
  }

 private:
  // Enough for the pieces of eight page-sized parses in flight; a large document's
  // pieces beyond it are freed.
  static constexpr std::size_t most_kept = 32;
  static constexpr std::size_t small_bytes = std::size_t{64} << 10;
  std::mutex mutex_;
  char* blocks_[most_kept] = {};
  std::size_t count_ = 0;
};

// Never destroyed: pool threads may give blocks back while the process exits.
BlockShelf& block_shelf() {
  static BlockShelf* shelf = new BlockShelf;
  return *shelf;
}

struct Block {
  char* data = nullptr;
  std::size_t capacity = 0;
  Block() = default;
  Block(Block&& other) noexcept : data(std::exchange(other.data, nullptr)), capacity(other.capacity) {}
  Block& operator=(Block&& other) noexcept {
    std::swap(data, other.data);
    std::swap(capacity, other.capacity);
    return *this;
  }
  ~Block() {
    if (data) block_shelf().give_back(data, capacity);
  }
  bool allocate(std::size_t n) {
    data = block_shelf().take(n, capacity);
    return data != nullptr;
  }
};

// One piece of input: UTF-8 from a string (well-formed, newlines normalised), bytes
// (to be repaired), or a string's UTF-16 form, transcoded where the parse runs so that
// the JavaScript thread only copies it.
struct Piece {
  enum class Kind : std::uint8_t { Text, Bytes, Units };
  Kind kind = Kind::Text;
  TextBuffer text;       // Text
  Block block;           // Bytes, Units
  std::size_t size = 0;  // of Bytes in bytes, of Units in units
  [[nodiscard]] std::string_view bytes() const { return {block.data, size}; }
  [[nodiscard]] const char16_t* units() const { return reinterpret_cast<const char16_t*>(block.data); }
};

enum class Transcode : bool { Now, Later };

// Copies `value` (a string or a Uint8Array) into `out`; nullopt when done, else the error.
std::optional<JsError> read_piece(napi_env env, napi_value value, Piece& out, Transcode when) {
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok) return JsError{"InvalidArg", "Failed to read the input"};
  if (type == napi_string && when == Transcode::Later) {
    std::size_t units = 0;
    if (napi_get_value_string_utf16(env, value, nullptr, 0, &units) != napi_ok)
      return JsError{"InvalidArg", "Failed to read the input"};
    if (!out.block.allocate((units + 1) * sizeof(char16_t))) return JsError{"GenericFailure", "out of memory"};
    auto* into = reinterpret_cast<char16_t*>(out.block.data);
    if (napi_get_value_string_utf16(env, value, into, units + 1, &out.size) != napi_ok)
      return JsError{"InvalidArg", "Failed to read the input"};
    out.kind = Piece::Kind::Units;
    return std::nullopt;
  }
  if (type == napi_string) {
    if (read_js_string(env, value, out.text, /*normalize_newlines=*/true)) return std::nullopt;
    return JsError{"GenericFailure", "out of memory"};
  }
  bool typed = false;
  if (type == napi_object && napi_is_typedarray(env, value, &typed) == napi_ok && typed) {
    napi_typedarray_type kind;
    std::size_t length = 0;
    void* data = nullptr;
    if (napi_get_typedarray_info(env, value, &kind, &length, &data, nullptr, nullptr) == napi_ok &&
        kind == napi_uint8_array) {
      if (!out.block.allocate(length + 1)) return JsError{"GenericFailure", "out of memory"};
      if (length) std::memcpy(out.block.data, data, length);  // a detached buffer has none
      out.size = length;
      out.kind = Piece::Kind::Bytes;
      return std::nullopt;
    }
  }
  return JsError{"InvalidArg", "The input must be a string, a Buffer or a Uint8Array"};
}

// What the "change the encoding" step looks at: the charset, http-equiv and content
// attributes (absent: nullopt) of each meta element, in tree order with template
// contents in their place. Gathered where the parse ran, so that a large document is not
// searched on the JavaScript thread.
using MetaDeclarations = std::vector<std::optional<std::string>>;

MetaDeclarations meta_declarations(const DocumentStore& store) {
  MetaDeclarations out;
  SelectorCache cache;
  std::vector<std::pair<std::vector<NodeId>, std::size_t>> stack;
  auto push = [&](NodeId root) {
    auto found = query_selector_all(store, cache, root, "meta, template");
    if (found && !found->empty()) stack.emplace_back(std::move(*found), 0);
  };
  push(store.document());
  while (!stack.empty()) {
    auto& [list, next] = stack.back();
    if (next == list.size()) {
      stack.pop_back();
      continue;
    }
    const NodeId node = list[next++];
    const auto name = store.node_name(node);
    if (!name) continue;
    if (*name == "TEMPLATE") {
      if (auto content = store.template_content(node); content && *content) push(**content);
      continue;
    }
    if (*name != "META") continue;
    for (std::string_view attribute : {"charset", "http-equiv", "content"}) {
      auto value = store.get_attribute(node, attribute);
      out.push_back(value ? std::move(*value) : std::nullopt);
    }
  }
  return out;
}

// discardBom, characterSet, declarations and table, the arguments after the input.
struct RunOptions {
  bool discard_bom = true;
  std::string character_set;
  bool declarations = false;
  // Bytes are of a single-byte encoding with these code points; else UTF-8.
  std::optional<std::array<char16_t, 256>> table;
};
std::optional<JsError> read_run_options(napi_env env, napi_value* argv, RunOptions& out) {
  ArgState state;
  auto bom = ArgConverter<bool>::convert(env, argv[0], state);
  if (!bom) return bom.error();
  auto name = ArgConverter<std::string>::convert(env, argv[1], state);
  if (!name) return name.error();
  auto declarations = ArgConverter<bool>::convert(env, argv[2], state);
  if (!declarations) return declarations.error();
  out = RunOptions{*bom, std::move(*name), *declarations, std::nullopt};
  napi_valuetype type;
  if (napi_typeof(env, argv[3], &type) != napi_ok || type == napi_undefined) return std::nullopt;
  bool typed = false;
  napi_typedarray_type kind;
  std::size_t length = 0;
  void* data = nullptr;
  if (napi_is_typedarray(env, argv[3], &typed) != napi_ok || !typed ||
      napi_get_typedarray_info(env, argv[3], &kind, &length, &data, nullptr, nullptr) != napi_ok ||
      kind != napi_uint16_array || length != 256)
    return JsError{"InvalidArg", "The decoding table must be a Uint16Array of 256 code points"};
  out.table.emplace();
  std::memcpy(out.table->data(), data, 256 * sizeof(char16_t));
  return std::nullopt;
}

struct Parsed {
  std::optional<DocumentStore> store;
  std::optional<JsError> error;
  std::optional<MetaDeclarations> declarations;  // when asked for
};

// Joins the pieces (giving them back once they are copied), makes what came as bytes
// well-formed UTF-8 and parses. Runs on any thread.
Parsed parse_pieces(std::vector<Piece>& pieces, const RunOptions& run, std::size_t tokenize_ahead_from) {
  using Kind = Piece::Kind;
  std::size_t total = 0;
  bool any_bytes = false;
  for (const Piece& p : pieces)
    total += p.kind == Kind::Units   ? 3 * p.size
             : p.kind == Kind::Bytes ? p.size
                                     : p.text.size,
        any_bytes |= p.kind == Kind::Bytes;
  TextBuffer joined;
  std::string_view input;
  if (pieces.size() == 1 && pieces.front().kind != Kind::Units) {
    input = pieces.front().kind == Kind::Bytes ? pieces.front().bytes() : pieces.front().text.view();
  } else if (total) {
    if (!joined.allocate(total)) return {std::nullopt, JsError{"GenericFailure", "out of memory"}, {}};
    char* out = joined.data.get();
    std::size_t at = 0;
    for (const Piece& p : pieces) {
      if (p.kind == Kind::Units) {
        // The loader never cuts a surrogate pair or a CR LF, so pieces transcode apart.
        at += text_forms::utf16_to_utf8_as<true>(p.units(), p.size, out + at);
      } else {
        const std::string_view from = p.kind == Kind::Bytes ? p.bytes() : p.text.view();
        std::memcpy(out + at, from.data(), from.size());
        at += from.size();
      }
    }
    input = {out, at};
    pieces.clear();
  } else {
    pieces.clear();
  }
  std::unique_ptr<char[]> repaired;
  const auto* bytes = reinterpret_cast<const unsigned char*>(input.data());
  if (any_bytes && run.table) {
    const char16_t* table = run.table->data();
    const std::size_t size = utf8_input::from_single_byte<false>(bytes, input.size(), table, nullptr);
    repaired.reset(new (std::nothrow) char[size ? size : 1]);
    if (!repaired) return {std::nullopt, JsError{"GenericFailure", "out of memory"}, {}};
    utf8_input::from_single_byte<true>(bytes, input.size(), table, repaired.get());
    input = {repaired.get(), size};
    joined.data.reset();
  } else if (any_bytes) {
    if (utf8_input::first_error(bytes, input.size()) != input.size()) {
      const std::size_t size = utf8_input::repair<false>(bytes, input.size(), nullptr);
      repaired.reset(new (std::nothrow) char[size]);
      if (!repaired) return {std::nullopt, JsError{"GenericFailure", "out of memory"}, {}};
      utf8_input::repair<true>(bytes, input.size(), repaired.get());
      input = {repaired.get(), size};
      joined.data.reset();
    }
  }
  html::ParseOptions options;
  options.discard_bom = run.discard_bom;
  // Text from strings had its newlines normalised as it was copied; bytes had not.
  options.newlines_normalized = !any_bytes;
  options.tokenize_ahead_from = tokenize_ahead_from;
  auto store = parser::parse_html_document(input, options);
  if (!store) return {std::nullopt, to_napi_error(store.error()), std::nullopt};
  Parsed parsed{std::move(*store), std::nullopt, std::nullopt};
  if (run.declarations) parsed.declarations = meta_declarations(*parsed.store);
  return parsed;
}

// The new document; with declarations, [document, declarations] (a flat array of
// strings and nulls, three per meta element). nullptr after throwing.
napi_value make_result(napi_env env, Parsed& parsed, const std::string& character_set, bool built_off_thread) {
  auto doc = std::make_unique<NativeDocument>(std::move(*parsed.store));
  doc->character_set = character_set;
  doc->built_off_thread = built_off_thread;
  napi_value document = wrap_new_document(env, std::move(doc));
  if (!document || !parsed.declarations) return document;
  const MetaDeclarations& list = *parsed.declarations;
  // make_list: no element assignment a setter on Array.prototype could catch.
  napi_value values = make_list(
      env, list.size(), [&](std::size_t i) { return list[i] ? to_js(env, std::string_view(*list[i])) : js_null(env); });
  if (!values) return nullptr;
  return make_list(env, 2, [&](std::size_t i) { return i == 0 ? document : values; });
}

// --- the job ----------------------------------------------------------------------------

struct ParseJob {
  std::vector<Piece> pieces;
  RunOptions options;
  napi_async_work work = nullptr;  // from run until complete
  napi_deferred deferred = nullptr;
  bool queued = false;
  std::atomic<bool> cancelled{false};
  Parsed parsed;
};
using JobRef = std::shared_ptr<ParseJob>;

// The reference behind an external made by parse_async_create, or nullptr after throwing.
JobRef* unwrap_job(napi_env env, napi_value value) {
  void* data = nullptr;
  napi_valuetype type;
  if (napi_typeof(env, value, &type) != napi_ok || type != napi_external ||
      napi_get_value_external(env, value, &data) != napi_ok || data == nullptr) {
    throw_error(env, JsError{"InvalidArg", "Expected a parse job"});
    return nullptr;
  }
  return static_cast<JobRef*>(data);
}

// As unwrap_job, for a job that must not have started: append and run.
JobRef* unstarted_job(napi_env env, napi_value value) {
  JobRef* ref = unwrap_job(env, value);
  if (ref && (*ref)->queued) {
    throw_error(env, JsError{"InvalidArg", "The parse job has already started"});
    return nullptr;
  }
  return ref;
}

// Parses running on the pool now.
std::atomic<int> parses_running{0};

void execute(napi_env, void* data) {
  ParseJob& job = **static_cast<JobRef*>(data);
  if (job.cancelled.load(std::memory_order_relaxed)) return;
  struct Running {
    bool alone = parses_running.fetch_add(1, std::memory_order_relaxed) == 0;
    ~Running() { parses_running.fetch_sub(1, std::memory_order_relaxed); }
  } running;
  // The pool's threads are the cores its parses use; a large one takes a second thread
  // for its tokenizer only as the synchronous parse does, with a processor to spare, and
  // only while no other parse runs: parses in flight side by side already keep the
  // processors busy, and a tokenizer thread waiting on its consumer would take one from
  // them (and from the JavaScript thread that feeds them).
  try {
    job.parsed = parse_pieces(job.pieces, job.options, document_parse_options(!running.alone).tokenize_ahead_from);
  } catch (const std::bad_alloc&) {  // the half-made document is gone; the promise is rejected
    job.parsed = Parsed{std::nullopt, JsError{"GenericFailure", "out of memory"}, std::nullopt};
  } catch (const std::length_error&) {
    job.parsed = Parsed{std::nullopt, JsError{"GenericFailure", "out of memory"}, std::nullopt};
  }
  // Given back here: a large input's blocks would take the JavaScript thread
  // milliseconds to free.
  job.pieces.clear();
}

// From views, not a JsError: `complete` runs under libuv, where an allocation failure
// thrown by a std::string of the message would end the process.
napi_value error_value(napi_env env, std::string_view code_text, std::string_view message_text) noexcept {
  napi_value code = nullptr, message = nullptr, object = nullptr;
  napi_create_string_utf8(env, code_text.data(), code_text.size(), &code);
  napi_create_string_utf8(env, message_text.data(), message_text.size(), &message);
  napi_create_error(env, code, message, &object);
  return object;
}
napi_value error_value(napi_env env, const JsError& error) noexcept {
  return error_value(env, error.code, error.message);
}

void complete(napi_env env, napi_status status, void* data) {
  auto* ref = static_cast<JobRef*>(data);
  ParseJob& job = **ref;
  napi_delete_async_work(env, job.work);
  job.work = nullptr;
  job.pieces.clear();  // left only by a job cancelled before it ran
  const napi_deferred deferred = std::exchange(job.deferred, nullptr);
  napi_value outcome = nullptr;
  bool resolved = false;
  if (status == napi_cancelled || job.cancelled.load(std::memory_order_relaxed)) {
    outcome = error_value(env, "Cancelled", "The parse was cancelled");
  } else if (job.parsed.error) {
    outcome = error_value(env, *job.parsed.error);
  } else if (job.parsed.store) {
    try {
      outcome = make_result(env, job.parsed, job.options.character_set, true);
    } catch (const std::bad_alloc&) {
      throw_out_of_memory(env);
    } catch (const std::length_error&) {
      throw_out_of_memory(env);
    }
    resolved = outcome != nullptr;
    if (!resolved) napi_get_and_clear_last_exception(env, &outcome);
  }
  job.parsed = Parsed{};
  // While the environment shuts down these may fail; nothing is left to tell then.
  if (outcome == nullptr) outcome = error_value(env, "GenericFailure", "The parse failed");
  if (resolved) napi_resolve_deferred(env, deferred, outcome);
  else napi_reject_deferred(env, deferred, outcome);
  delete ref;
}

void finalize_job(napi_env, void* data, void*) { delete static_cast<JobRef*>(data); }

}  // namespace

namespace {
napi_value parse_document_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 5;
  napi_value argv[5];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok)
    return fail(env, napi_generic_failure, "Failed to read the call's arguments");
  std::vector<Piece> pieces(1);
  RunOptions options;
  std::optional<JsError> error = read_piece(env, argv[0], pieces[0], Transcode::Now);
  if (!error) error = read_run_options(env, argv + 1, options);
  if (error) {
    throw_error(env, *error);
    return nullptr;
  }
  Parsed parsed = parse_pieces(pieces, options, document_parse_options().tokenize_ahead_from);
  pieces.clear();
  if (parsed.error) {
    throw_error(env, *parsed.error);
    return nullptr;
  }
  return make_result(env, parsed, options.character_set, false);
}
}  // namespace

// A parse fails cleanly on allocation failure: nothing but the new document has changed.
napi_value parse_document(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_document_steps>(env, info);
}

static napi_value parse_async_create_steps(napi_env env, napi_callback_info) {
  // The job is allocated too, not only the reference to it: both may throw.
  auto* ref = new JobRef(std::make_shared<ParseJob>());
  napi_value external;
  if (napi_create_external(env, ref, finalize_job, nullptr, &external) != napi_ok) {
    delete ref;
    return fail(env, napi_generic_failure, "Failed to create a parse job");
  }
  return external;
}
napi_value parse_async_create(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_async_create_steps>(env, info);
}

static napi_value parse_async_append_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 2;
  napi_value argv[2];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok)
    return fail(env, napi_generic_failure, "Failed to read the call's arguments");
  JobRef* ref = unstarted_job(env, argv[0]);
  if (!ref) return nullptr;
  ParseJob* job = ref->get();
  Piece piece;
  if (auto error = read_piece(env, argv[1], piece, Transcode::Later)) {
    // The loader gives the job up: what it holds goes now, not when a collection finds it.
    job->pieces.clear();
    throw_error(env, *error);
    return nullptr;
  }
  try {
    job->pieces.push_back(std::move(piece));
  } catch (const std::bad_alloc&) {
    job->pieces.clear();
    return throw_out_of_memory(env);
  } catch (const std::length_error&) {
    job->pieces.clear();
    return throw_out_of_memory(env);
  }
  return js_undefined(env);
}
napi_value parse_async_append(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_async_append_steps>(env, info);
}

namespace {
// Queues `ref`'s job on the pool (taking ownership of `ref`): its promise, or nullptr
// after throwing (the job then holds no promise and no work).
napi_value queue_job(napi_env env, JobRef* ref) {
  ParseJob* job = ref->get();
  napi_value promise, name;
  napi_status s = napi_create_promise(env, &job->deferred, &promise);
  if (s == napi_ok) s = napi_create_string_utf8(env, "native-core:parse", NAPI_AUTO_LENGTH, &name);
  if (s == napi_ok) s = napi_create_async_work(env, nullptr, name, execute, complete, ref, &job->work);
  if (s == napi_ok) s = napi_queue_async_work(env, job->work);
  if (s != napi_ok) {
    if (job->work) napi_delete_async_work(env, job->work);
    job->work = nullptr;
    if (job->deferred) {
      napi_reject_deferred(env, job->deferred, error_value(env, status_error(s, "Failed to start the parse")));
      job->deferred = nullptr;
    }
    delete ref;
    return fail(env, s, "Failed to start the parse");
  }
  job->queued = true;
  return promise;
}
}  // namespace

static napi_value parse_async_run_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 5;
  napi_value argv[5];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok)
    return fail(env, napi_generic_failure, "Failed to read the call's arguments");
  JobRef* ref = unstarted_job(env, argv[0]);
  if (!ref) return nullptr;
  if (auto error = read_run_options(env, argv + 1, (*ref)->options)) {
    throw_error(env, *error);
    return nullptr;
  }
  // The pool's own reference, so the job outlives a collected external.
  return queue_job(env, new JobRef(*ref));
}
napi_value parse_async_run(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_async_run_steps>(env, info);
}

// One piece and no way to cancel: no job object for JavaScript to hold, so a parse costs
// the JavaScript thread one call and one finalizer fewer.
static napi_value parse_async_once_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 5;
  napi_value argv[5];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok)
    return fail(env, napi_generic_failure, "Failed to read the call's arguments");
  auto ref = std::make_unique<JobRef>(std::make_shared<ParseJob>());
  ParseJob& job = **ref;
  job.pieces.emplace_back();
  std::optional<JsError> error = read_piece(env, argv[0], job.pieces.back(), Transcode::Later);
  if (!error) error = read_run_options(env, argv + 1, job.options);
  if (error) {
    throw_error(env, *error);
    return nullptr;
  }
  return queue_job(env, ref.release());
}
napi_value parse_async_once(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_async_once_steps>(env, info);
}

static napi_value parse_async_cancel_steps(napi_env env, napi_callback_info info) {
  std::size_t argc = 1;
  napi_value argv[1];
  if (napi_get_cb_info(env, info, &argc, argv, nullptr, nullptr) != napi_ok)
    return fail(env, napi_generic_failure, "Failed to read the call's arguments");
  JobRef* ref = unwrap_job(env, argv[0]);
  if (!ref) return nullptr;
  ParseJob* job = ref->get();
  job->cancelled.store(true, std::memory_order_relaxed);
  // Still queued: taken off the queue (complete then runs with napi_cancelled). Already
  // running: the call fails, and the result is dropped when it is done.
  if (job->work) napi_cancel_async_work(env, job->work);
  return js_undefined(env);
}
napi_value parse_async_cancel(napi_env env, napi_callback_info info) noexcept {
  return failing_cleanly<parse_async_cancel_steps>(env, info);
}

}  // namespace nc::napi
