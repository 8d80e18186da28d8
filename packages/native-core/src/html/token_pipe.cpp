// TokenPipe: one worker thread for the process, claimed by one parse at a time.
#include "html/token_pipe.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#include <sched.h>
#endif

#include "node/retention.h"

namespace html {
namespace {

// A chunk is handed over when it holds this many tokens, or the worker has gone this far
// into the input since it began it: 1 KiB for the first, twice that for each next one up
// to 16 KiB, so the builder starts early and seldom catches up with the worker.
constexpr std::size_t chunk_tokens = 256;
constexpr std::size_t first_chunk_input = 1024;
constexpr std::size_t chunk_input = 16 * 1024;
constexpr std::uint32_t ring_size = 16;
// Buffers grown past this by one parse are freed rather than kept for the next.
constexpr std::size_t kept_bytes = nc::retention::token_pipe_bytes;

// How long a waiting side polls before it sleeps: a hand-over is a few microseconds
// away in the steady state, and waking a sleeping thread costs tens of them.
constexpr auto spin_for = std::chrono::microseconds(50);
// How long the idle worker polls for the next parse: in a run of parses the next one
// comes sooner than a sleeping thread would wake. Once parses come far apart (the last
// wait was long), it polls only briefly, as that time is spent for nothing.
constexpr auto idle_spin_in_run = std::chrono::microseconds(1000);
constexpr auto idle_spin_apart = std::chrono::microseconds(100);
constexpr auto parses_apart = std::chrono::microseconds(5000);

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

// A counter one thread moves on and one other thread waits on. Each on a cache line of
// its own, as is each chunk: what one thread writes must not share a line with what the
// other reads for every token.
struct alignas(64) Signal {
  std::atomic<std::uint32_t> value{0};
  std::atomic<bool> sleeping{false};

  void publish(std::uint32_t v) noexcept {
    value.store(v, std::memory_order_seq_cst);
    if (sleeping.load(std::memory_order_seq_cst)) value.notify_all();
  }
  // Waits while the value is `old`; returns the new one.
  std::uint32_t wait_change(std::uint32_t old, std::chrono::microseconds spin) noexcept {
    std::uint32_t v = value.load(std::memory_order_acquire);
    if (v != old) return v;
    const auto until = std::chrono::steady_clock::now() + spin;
    for (unsigned i = 1;; ++i) {
      pause();
      v = value.load(std::memory_order_acquire);
      if (v != old) return v;
      if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) break;
    }
    sleeping.store(true, std::memory_order_seq_cst);
    while ((v = value.load(std::memory_order_seq_cst)) == old) value.wait(old, std::memory_order_seq_cst);
    sleeping.store(false, std::memory_order_relaxed);
    return v;
  }
};

// A string of a token: an offset into the input text, or into the chunk's own bytes.
struct Text {
  std::uint32_t offset = 0;
  std::uint32_t length = 0;
};

struct Record {
  Text text;                 // tag name, or the data of a character or comment token
  std::uint32_t first = 0;   // first attribute; for a Doctype, its index in `doctypes`
  std::uint32_t offset = 0;  // PipeMarks::offset
  std::uint32_t attribute_count = 0;
  Atom atom = Atom::Unknown;
  TokenKind kind = TokenKind::EndOfFile;
  std::uint8_t flags = 0;
  Tokenizer::State predicted = Tokenizer::State::Data;
  Tokenizer::State start_state = Tokenizer::State::Data;
};
constexpr std::uint8_t self_closing_flag = 1;
constexpr std::uint8_t text_copied_flag = 2;    // `text` is in the chunk's bytes
constexpr std::uint8_t cdata_html_flag = 4;     // the CDATA flag read as "HTML"
constexpr std::uint8_t cdata_foreign_flag = 8;  // ... as "foreign"

struct AttributeRecord {
  Text name;
  Text value;
  Atom atom = Atom::Unknown;
  std::uint8_t copied = 0;  // 1: the name is in the chunk's bytes; 2: the value
};

struct DoctypeRecord {
  std::string name, public_id, system_id;
  bool has_name = false, has_public_id = false, has_system_id = false, force_quirks = false;
};

struct alignas(64) Chunk {
  std::vector<Record> records;
  std::vector<AttributeRecord> attributes;
  std::vector<char> bytes;  // copies of what the tokenizer built outside the input
  std::vector<DoctypeRecord> doctypes;

  Chunk() {
    records.reserve(chunk_tokens);
    attributes.reserve(chunk_tokens * 2);
    bytes.reserve(4096);
  }
  void clear() {
    records.clear();
    attributes.clear();
    bytes.clear();
    doctypes.clear();
    // What one huge token grew is not kept for every later parse.
    if (bytes.capacity() > kept_bytes) std::vector<char>().swap(bytes);
    if (attributes.capacity() > kept_bytes / sizeof(AttributeRecord)) {
      std::vector<AttributeRecord>().swap(attributes);
      attributes.reserve(chunk_tokens * 2);
    }
  }
  // `s` as a Text: its place in `text` when it lies there, else a copy in `bytes`.
  Text keep(std::string_view s, std::string_view text, bool& copied) {
    copied = false;
    if (s.empty()) return {};
    const auto from = reinterpret_cast<std::uintptr_t>(text.data());
    const auto at = reinterpret_cast<std::uintptr_t>(s.data());
    if (at >= from && at - from <= text.size() && s.size() <= text.size() - (at - from))
      return {static_cast<std::uint32_t>(at - from), static_cast<std::uint32_t>(s.size())};
    copied = true;
    const std::size_t offset = bytes.size();
    bytes.insert(bytes.end(), s.begin(), s.end());
    return {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(s.size())};
  }
  [[nodiscard]] std::string_view view(Text t, bool copied, std::string_view text) const {
    return {(copied ? bytes.data() : text.data()) + t.offset, t.length};
  }
};

struct Worker {
  alignas(64) std::mutex claim;  // held by the parse that uses the worker
  bool started = false;

  // The job, written by the claiming parse before it moves `job` on.
  std::string_view input;
  bool discard_bom = true;
  bool scripting = true;
  bool newlines_normalized = false;
  std::string normalized;
  std::string_view text;  // what the tokenizer runs over; published with the first chunk

  Signal job;       // moved on to start a job
  Signal done;      // set to `job` when the worker has let go of it
  Signal produced;  // chunks handed over in this job
  Signal released;  // chunks the builder is done with
  alignas(64) std::atomic<bool> cancel{false};
  std::atomic<bool> failed{false};  // the worker ran out of memory: no more chunks
  Chunk ring[ring_size];

  void main_loop(std::uint32_t seen) {
    std::chrono::microseconds spin = idle_spin_apart;
    for (;;) {
      const auto idle_since = std::chrono::steady_clock::now();
      seen = job.wait_change(seen, spin);
      const auto idle =
          std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - idle_since);
      spin = idle > parses_apart ? idle_spin_apart : idle_spin_in_run;
      try {
        tokenize();
      } catch (...) {  // std::bad_alloc: the builder learns of it at its next wait
        failed.store(true, std::memory_order_seq_cst);
        produced.publish(produced.value.load(std::memory_order_relaxed) + 1);  // wakes it; not read
      }
      done.publish(seen);
    }
  }

  void tokenize() {
    text = Tokenizer::preprocess(input, Tokenizer::Options{discard_bom, nullptr, nullptr, newlines_normalized},
                                 normalized);
    Tokenizer tokenizer(text, Tokenizer::Options{false, nullptr, nullptr, true});
    std::size_t foreign_depth = 0;  // open `svg` and `math` start tags, as far as tags tell
    std::uint32_t chunk = 0;
    bool finished = false;
    while (!finished) {
      // A free chunk in the ring.
      for (std::uint32_t r = released.value.load(std::memory_order_acquire);; r = released.wait_change(r, spin_for)) {
        if (cancel.load(std::memory_order_acquire)) return;
        if (chunk - r < ring_size) break;
      }
      Chunk& c = ring[chunk % ring_size];
      c.clear();
      const std::size_t began = tokenizer.consumed();
      const std::size_t limit = chunk < 4 ? first_chunk_input << chunk : chunk_input;
      while (c.records.size() < chunk_tokens && tokenizer.consumed() - began < limit) {
        // The builder read these lines last time round: ask for them back ahead of the
        // stores, which would otherwise wait for each one.
        __builtin_prefetch(c.records.data() + c.records.size() + 6, 1);
        __builtin_prefetch(c.attributes.data() + c.attributes.size() + 8, 1);
        Record& r = c.records.emplace_back();
        const auto start = static_cast<std::uint32_t>(tokenizer.consumed());
        r.start_state = tokenizer.state();
        const bool html = foreign_depth == 0;
        tokenizer.set_adjusted_current_node_in_html_namespace(html);
        const Token& t = tokenizer.next();
        r.kind = t.kind;
        r.atom = t.atom;
        bool copied = false;
        switch (t.kind) {
          case TokenKind::StartTag:
            r.text = c.keep(t.name, text, copied);
            if (t.self_closing) r.flags |= self_closing_flag;
            if (!t.attributes.empty()) {
              r.first = static_cast<std::uint32_t>(c.attributes.size());
              r.attribute_count = static_cast<std::uint32_t>(t.attributes.size());
              for (const TokenAttribute& a : t.attributes) {
                AttributeRecord& ar = c.attributes.emplace_back();
                bool name_copied = false, value_copied = false;
                ar.name = c.keep(a.name, text, name_copied);
                ar.value = c.keep(a.value, text, value_copied);
                ar.atom = a.atom;
                ar.copied = static_cast<std::uint8_t>((name_copied ? 1 : 0) | (value_copied ? 2 : 0));
              }
            }
            if (html) {
              r.predicted = text_state_for(t.atom, scripting);
              if (r.predicted != Tokenizer::State::Data) tokenizer.switch_to(r.predicted);
            }
            if ((t.atom == Atom::Svg || t.atom == Atom::Math) && !t.self_closing) ++foreign_depth;
            break;
          case TokenKind::EndTag:
            r.text = c.keep(t.name, text, copied);
            if ((t.atom == Atom::Svg || t.atom == Atom::Math) && foreign_depth != 0) --foreign_depth;
            break;
          case TokenKind::Character:
          case TokenKind::Comment: r.text = c.keep(t.data, text, copied); break;
          case TokenKind::Doctype:
            r.first = static_cast<std::uint32_t>(c.doctypes.size());
            c.doctypes.push_back(DoctypeRecord{std::string(t.name), std::string(t.public_id), std::string(t.system_id),
                                               t.has_name, t.has_public_id, t.has_system_id, t.force_quirks});
            break;
          case TokenKind::EndOfFile: finished = true; break;
        }
        if (copied) r.flags |= text_copied_flag;
        if (tokenizer.take_cdata_consulted()) {
          r.flags |= html ? cdata_html_flag : cdata_foreign_flag;
          r.offset = start;
        } else {
          r.offset = static_cast<std::uint32_t>(tokenizer.consumed());
        }
        if (finished) break;
      }
      ++chunk;
      produced.publish(chunk);
    }
  }
};

// Whether a second thread can help: at least two processors this process may run on
// (read once). A caller that wants no second thread says so in the parse options.
bool second_thread_allowed() {
  static const bool allowed = [] {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) >= 2;
#endif
    return std::thread::hardware_concurrency() >= 2;
  }();
  return allowed;
}

Worker* worker_for_parse() {
  static Worker* const worker = [] {
    auto* w = new Worker;  // never destroyed: its thread may outlive main
#if defined(__unix__) || defined(__APPLE__)
    // A forked child has no worker thread: it starts one of its own when it first needs it.
    pthread_atfork(nullptr, nullptr, [] { worker_for_parse()->started = false; });
#endif
    return w;
  }();
  return worker;
}

}  // namespace

TokenPipe::TokenPipe(std::string_view input, bool wanted, bool discard_bom, bool scripting, bool newlines_normalized) {
  // Offsets are 32-bit; such inputs are tokenized in line.
  if (!wanted || input.size() >= std::numeric_limits<std::uint32_t>::max() || !second_thread_allowed()) return;
  Worker& w = *worker_for_parse();
  if (!w.claim.try_lock()) return;
  if (!w.started) {
    try {
      const std::uint32_t seen = w.job.value.load(std::memory_order_relaxed);
      std::thread([&w, seen] { w.main_loop(seen); }).detach();
      w.started = true;
    } catch (...) {  // no thread to be had: tokenize in line
      w.claim.unlock();
      return;
    }
  }
  w.input = input;
  w.discard_bom = discard_bom;
  w.scripting = scripting;
  w.newlines_normalized = newlines_normalized;
  w.produced.value.store(0, std::memory_order_relaxed);
  w.released.value.store(0, std::memory_order_relaxed);
  w.cancel.store(false, std::memory_order_relaxed);
  w.failed.store(false, std::memory_order_relaxed);
  w.job.publish(w.job.value.load(std::memory_order_relaxed) + 1);
  active_ = true;
}

TokenPipe::~TokenPipe() {
  if (!active_) return;
  stop();
  Worker& w = *worker_for_parse();
  // The normalised copy of a huge input is not kept for later parses (the worker is done
  // with it, and nothing else reads it once the pipe is gone).
  if (w.normalized.capacity() > 4 * kept_bytes) std::string().swap(w.normalized);
  w.claim.unlock();
}

void TokenPipe::stop() noexcept {
  if (!active_ || stopped_) return;
  stopped_ = true;
  Worker& w = *worker_for_parse();
  w.cancel.store(true, std::memory_order_seq_cst);
  w.released.publish(w.released.value.load(std::memory_order_relaxed) + ring_size);  // room: it looks at cancel
  const std::uint32_t job = w.job.value.load(std::memory_order_relaxed);
  for (std::uint32_t d = w.done.value.load(std::memory_order_acquire); d != job; d = w.done.wait_change(d, spin_for)) {
  }
}

std::string_view TokenPipe::text() const noexcept { return worker_for_parse()->text; }

const PipeMarks& TokenPipe::next(Token& token) {
  Worker& w = *worker_for_parse();
  if (have_chunk_ && position_ == w.ring[chunk_ % ring_size].records.size()) {
    ++chunk_;
    w.released.publish(chunk_);
    have_chunk_ = false;
  }
  if (!have_chunk_) {
    for (std::uint32_t p = w.produced.value.load(std::memory_order_acquire); p == chunk_;)
      p = w.produced.wait_change(p, spin_for);
    if (w.failed.load(std::memory_order_acquire)) throw std::bad_alloc();
    have_chunk_ = true;
    position_ = 0;
  }
  const Chunk& c = w.ring[chunk_ % ring_size];
  __builtin_prefetch(c.records.data() + position_ + 6);
  const Record& r = c.records[position_++];
  const std::string_view text = w.text;
  const std::string_view s = c.view(r.text, (r.flags & text_copied_flag) != 0, text);
  token.kind = r.kind;
  token.atom = r.atom;
  token.self_closing = (r.flags & self_closing_flag) != 0;
  token.attributes = {};
  const bool tag = r.kind == TokenKind::StartTag || r.kind == TokenKind::EndTag;
  token.name = tag ? s : std::string_view{};
  token.data = tag ? std::string_view{} : s;
  token.has_name = token.has_public_id = token.has_system_id = token.force_quirks = false;
  token.public_id = token.system_id = {};
  if (r.attribute_count != 0) {
    attributes_.resize(r.attribute_count);
    for (std::size_t i = 0; i < r.attribute_count; ++i) {
      const AttributeRecord& a = c.attributes[r.first + i];
      attributes_[i] =
          TokenAttribute{c.view(a.name, (a.copied & 1) != 0, text), a.atom, c.view(a.value, (a.copied & 2) != 0, text)};
    }
    token.attributes = {attributes_.data(), r.attribute_count};
  } else if (r.kind == TokenKind::Doctype) {
    const DoctypeRecord& d = c.doctypes[r.first];
    token.name = d.name;
    token.public_id = d.public_id;
    token.system_id = d.system_id;
    token.has_name = d.has_name;
    token.has_public_id = d.has_public_id;
    token.has_system_id = d.has_system_id;
    token.force_quirks = d.force_quirks;
  }
  marks_.predicted = r.predicted;
  marks_.start_state = r.start_state;
  marks_.cdata = (r.flags & cdata_html_flag)      ? PipeMarks::Cdata::TakenAsHtml
                 : (r.flags & cdata_foreign_flag) ? PipeMarks::Cdata::TakenAsForeign
                                                  : PipeMarks::Cdata::NotRead;
  marks_.offset = r.offset;
  return marks_;
}

}  // namespace html
