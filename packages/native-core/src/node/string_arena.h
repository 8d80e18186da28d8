// string_arena.h: the byte arena that holds a store's texts, and the table of the
// distinct element and attribute names of a store.
// Texts are addressed by StringRef (chunk, offset, length) and never change or move
// once written: a changed value is written anew, so views stay valid while the arena
// grows and one text can be shared by several records (a clone shares its source's).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace nc {

// Chunk, offset and length packed into one word, since every attribute and every text
// node holds one. A text too long for the length field owns its chunk, and the field
// then says "the whole chunk".
class StringRef {
 public:
  static constexpr unsigned chunk_bits = 20;   // about a million chunks
  static constexpr unsigned offset_bits = 24;  // chunks of at most 16 MiB
  static constexpr unsigned length_bits = 20;
  static constexpr std::uint64_t max_chunks = std::uint64_t{1} << chunk_bits;
  static constexpr std::size_t max_chunk_bytes = std::size_t{1} << offset_bits;
  static constexpr std::uint32_t whole_chunk = (std::uint32_t{1} << length_bits) - 1;

  constexpr StringRef() = default;
  constexpr StringRef(std::uint32_t chunk, std::uint32_t offset, std::uint32_t length)
      : StringRef((std::uint64_t{chunk} << (offset_bits + length_bits)) | (std::uint64_t{offset} << length_bits) |
                  length) {}

  [[nodiscard]] constexpr std::uint32_t chunk() const {
    return static_cast<std::uint32_t>(bits() >> (offset_bits + length_bits));
  }
  [[nodiscard]] constexpr std::uint32_t offset() const {
    return static_cast<std::uint32_t>((bits() >> length_bits) & (max_chunk_bytes - 1));
  }
  // The length, or whole_chunk for a text that owns its chunk (StringArena::view knows).
  [[nodiscard]] constexpr std::uint32_t length_field() const { return low_ & whole_chunk; }
  [[nodiscard]] constexpr bool empty() const { return length_field() == 0; }
  // Chunk and offset: references with the same start read the same bytes.
  [[nodiscard]] constexpr std::uint64_t start() const { return bits() >> length_bits; }
  [[nodiscard]] constexpr StringRef with_length(std::uint32_t length) const {
    return StringRef(chunk(), offset(), length);
  }

 private:
  // Two halves, so that a record holding a reference next to a 32-bit field packs
  // into twelve bytes.
  explicit constexpr StringRef(std::uint64_t bits)
      : low_(static_cast<std::uint32_t>(bits)), high_(static_cast<std::uint32_t>(bits >> 32)) {}
  [[nodiscard]] constexpr std::uint64_t bits() const { return (std::uint64_t{high_} << 32) | low_; }
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0;
};
static_assert(sizeof(StringRef) == 8 && alignof(StringRef) == 4);

class StringArena {
 public:
  StringArena() = default;
  StringArena(StringArena&& other) noexcept
      : chunks_(std::move(other.chunks_)),
        current_(other.current_),
        allocated_(other.allocated_),
        written_(other.written_) {
    other.chunks_.clear();
    other.current_ = no_chunk;
    other.allocated_ = other.written_ = 0;
  }
  StringArena& operator=(StringArena&& other) noexcept {
    chunks_ = std::move(other.chunks_);
    current_ = other.current_;
    allocated_ = other.allocated_;
    written_ = other.written_;
    other.chunks_.clear();
    other.current_ = no_chunk;
    other.allocated_ = other.written_ = 0;
    return *this;
  }
  StringArena(const StringArena&) = delete;
  StringArena& operator=(const StringArena&) = delete;

  // Copies `text` (which may itself lie in this arena) and returns its address.
  [[nodiscard]] StringRef add(std::string_view text) {
    if (current_ != no_chunk) {
      Chunk& chunk = chunks_[current_];
      if (text.size() <= small_text && chunk.capacity - chunk.used >= text.size()) {
        if (text.empty()) return {};
        std::memcpy(chunk.data.get() + chunk.used, text.data(), text.size());
        const StringRef ref{current_, static_cast<std::uint32_t>(chunk.used), static_cast<std::uint32_t>(text.size())};
        chunk.used += text.size();
        written_ += text.size();
        return ref;
      }
    }
    return add_slow(text);
  }
  [[nodiscard]] std::string_view view(StringRef ref) const {
    const std::uint32_t length = ref.length_field();
    if (length == 0) return {};
    const Chunk& chunk = chunks_[ref.chunk()];
    if (length == StringRef::whole_chunk) return {chunk.data.get(), chunk.used};
    return {chunk.data.get() + ref.offset(), length};
  }
  // Appends `more` to the text at `ref` when that text is the last one written to the
  // current chunk and the chunk has room (nothing else can see those bytes yet).
  [[nodiscard]] bool extend_in_place(StringRef& ref, std::string_view more) {
    const std::uint32_t length = ref.length_field();
    if (length == 0 || length == StringRef::whole_chunk || ref.chunk() != current_) return false;
    Chunk& chunk = chunks_[current_];
    if (ref.offset() + std::size_t{length} != chunk.used || chunk.capacity - chunk.used < more.size()) return false;
    if (std::size_t{length} + more.size() >= StringRef::whole_chunk) return false;
    std::memcpy(chunk.data.get() + chunk.used, more.data(), more.size());
    chunk.used += more.size();
    written_ += more.size();
    ref = ref.with_length(length + static_cast<std::uint32_t>(more.size()));
    return true;
  }
  // Makes room for `bytes` more without a further chunk.
  void reserve(std::size_t bytes);
  // Gives back the unused tail of the newest chunk. Views into that chunk move.
  void shrink_to_fit();
  [[nodiscard]] std::size_t allocated_bytes() const { return allocated_; }
  // Bytes of all texts written, the ones no record uses any more included.
  [[nodiscard]] std::size_t written_bytes() const { return written_; }

 private:
  struct Free {
    void operator()(char* p) const noexcept { std::free(p); }
  };
  struct Chunk {
    std::unique_ptr<char, Free> data;
    std::size_t capacity = 0;
    std::size_t used = 0;
  };
  void add_chunk(std::size_t capacity);
  StringRef add_slow(std::string_view text);
  static constexpr std::size_t small_text = 1 << 16;

  static constexpr std::uint32_t no_chunk = 0xffffffff;
  std::vector<Chunk> chunks_;
  std::uint32_t current_ = no_chunk;  // the chunk small texts go to
  std::size_t allocated_ = 0;
  std::size_t written_ = 0;
};

// Distinct names, numbered from 0 in order of first use. A page has some tens of them,
// so the table is three blocks (entries, hash slots, name bytes) rather than a node per
// name: every store makes one, and a parse throws its store away soon after.
// An alias is a further number for the text of an existing name, which find() never
// answers: the store numbers each qualified name (an SVG `a`, `xlink:href`) apart
// while every reader of texts sees the name it always saw.
class NameTable {
 public:
  NameTable() = default;
  NameTable(NameTable&&) noexcept = default;
  NameTable& operator=(NameTable&&) noexcept = default;
  NameTable(const NameTable&) = delete;
  NameTable& operator=(const NameTable&) = delete;

  [[nodiscard]] std::uint32_t intern(std::string_view name);
  [[nodiscard]] std::optional<std::uint32_t> find(std::string_view name) const {
    if (slots_.empty()) return std::nullopt;
    const std::uint32_t hash = hash_of(name);
    const std::uint32_t at = probe(name, hash);
    if (slots_[at] == empty_slot) return std::nullopt;
    return slots_[at] - 1;
  }
  [[nodiscard]] std::string_view text(std::uint32_t id) const { return {entries_[id].data, entries_[id].size}; }
  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // A new number for the text of name `of` (itself no alias).
  [[nodiscard]] std::uint32_t add_alias(std::uint32_t of);
  // The number find() gives for this name's text: the name itself unless an alias.
  [[nodiscard]] std::uint32_t canonical(std::uint32_t id) const { return id < canonical_.size() ? canonical_[id] : id; }
  [[nodiscard]] bool is_alias(std::uint32_t id) const { return canonical(id) != id; }
  [[nodiscard]] std::size_t memory_estimate() const {
    return arena_.allocated_bytes() + entries_.capacity() * sizeof(Entry) + slots_.capacity() * sizeof(std::uint32_t) +
           canonical_.capacity() * sizeof(std::uint32_t);
  }

 private:
  struct Entry {
    const char* data;
    std::uint32_t size;
    std::uint32_t hash;
  };
  static constexpr std::uint32_t empty_slot = 0;   // slots hold id + 1
  static constexpr std::size_t first_slots = 256;  // power of two
  // FNV-1a: names are short, so a byte loop beats a wide hash's setup.
  [[nodiscard]] static std::uint32_t hash_of(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
  // The slot holding `name`, or the empty slot where it would go. The table is never
  // more than half full, so the walk ends.
  [[nodiscard]] std::uint32_t probe(std::string_view name, std::uint32_t hash) const {
    const auto mask = static_cast<std::uint32_t>(slots_.size() - 1);
    for (std::uint32_t at = hash & mask;; at = (at + 1) & mask) {
      const std::uint32_t slot = slots_[at];
      if (slot == empty_slot) return at;
      const Entry& e = entries_[slot - 1];
      if (e.hash == hash && std::string_view(e.data, e.size) == name) return at;
    }
  }
  void grow_slots();

  StringArena arena_;
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // open addressing, linear probing; size a power of two
  // By number, up to the newest alias: the canonical number (empty while there is none).
  std::vector<std::uint32_t> canonical_;
};

}  // namespace nc
