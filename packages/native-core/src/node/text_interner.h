// text_interner.h: one stored copy of each repeated short text while a document is parsed.
// Real pages repeat the same whitespace runs, class values and link targets hundreds of
// times; sharing their bytes makes text the smaller part of a store instead of the larger.
// Sharing is safe because a StringRef's bytes never change: an in-place extension only
// writes past the arena's tail, where no other reference can reach.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "node/string_arena.h"

namespace nc {

class TextInterner {
 public:
  // Longer texts are rarely repeated, and hashing them costs as much as copying them.
  static constexpr std::size_t max_length = 256;

  TextInterner() : table_(thread_table()) {
    if (++table_.generation == 0) {
      // After 2^32 parses an entry could look current again: start clean instead.
      table_ = Table{};
      table_.generation = 1;
    }
    generation_ = table_.generation;
    // A table sized for an earlier, much larger page spreads this page's few entries over
    // a megabyte, and every probe then misses the cache: start from a fitting size.
    if (const std::size_t fitting = fitting_capacity(table_.recent); table_.capacity > 4 * fitting) {
      table_.entries.reset(new (std::nothrow) Entry[fitting]);
      table_.capacity = table_.entries ? fitting : 0;
    }
  }
  ~TextInterner() { table_.recent = std::max(count_, table_.recent - table_.recent / 4); }
  TextInterner(const TextInterner&) = delete;
  TextInterner& operator=(const TextInterner&) = delete;

  // A reference to `text` in `arena`: an earlier copy when there is one, else a new one.
  [[nodiscard]] StringRef add(StringArena& arena, std::string_view text) {
    if (text.empty() || text.size() > max_length) return arena.add(text);
    if (text.size() == 1) {
      // One text node in five is a single byte ("\n", " "), nearly always a repeat: a slot
      // per byte value, with no hash and no probe.
      Single& s = table_.singles[static_cast<unsigned char>(text[0])];
      if (s.generation != generation_) s = Single{generation_, arena.add(text)};
      return s.ref;
    }
    if (count_ * 2 >= table_.capacity && !grow()) return arena.add(text);
    const std::uint32_t h = hash(text);
    const std::size_t mask = table_.capacity - 1;
    for (std::size_t i = h & mask;; i = (i + 1) & mask) {
      Entry& e = table_.entries[i];
      if (e.generation != generation_) {
        e = Entry{h, generation_, arena.add(text)};
        ++count_;
        return e.ref;
      }
      if (e.hash == h && e.ref.length_field() == text.size() && same_bytes(arena.view(e.ref).data(), text)) {
        return e.ref;
      }
    }
  }

 private:
  // One table per thread, reused by every parse on it so that it stays warm: an entry
  // counts only for the parse whose generation it carries (another parse's entries are
  // free slots). Parses on one thread never overlap, and a stale interner can only lose
  // sharing, never see another store's references.
  struct Entry {
    std::uint32_t hash = 0;
    std::uint32_t generation = 0;
    StringRef ref;
  };
  struct Single {
    std::uint32_t generation = 0;
    StringRef ref;
  };
  struct Table {
    Single singles[256];
    std::unique_ptr<Entry[]> entries;
    std::size_t capacity = 0;
    std::size_t recent = 0;  // entries of recent parses: the largest, fading by a quarter a parse
    std::uint32_t generation = 0;
  };
  static Table& thread_table() {
    thread_local Table table;
    return table;
  }
  // The table stops growing here; later texts are stored without sharing.
  static constexpr std::size_t max_capacity = std::size_t{1} << 16;
  static constexpr std::size_t min_capacity = 1024;
  // Room for `entries` at a quarter full (half full is where the table grows).
  static std::size_t fitting_capacity(std::size_t entries) {
    return std::clamp(std::bit_ceil(4 * entries), min_capacity, max_capacity);
  }

  static std::uint64_t load8(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static std::uint64_t load4(const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  }
  // Two words holding every byte of a 1..16-byte text, read at offsets that depend on the
  // length alone (overlapping where the text is short), so that two texts of one length
  // are equal exactly when their words are. Hash and comparison share the one form, which
  // keeps the branches on the length class (as unpredictable as text lengths) few.
  static void words(const char* p, std::size_t n, std::uint64_t& a, std::uint64_t& b) {
    if (n >= 4) {
      const std::size_t m = (n >> 3) << 2;  // 0 below eight bytes, else 4 (8 at sixteen)
      a = load4(p) | (load4(p + n - 4) << 32);
      b = load4(p + m) | (load4(p + n - 4 - m) << 32);
    } else {
      a = static_cast<unsigned char>(p[0]) | (std::uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) |
          (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16);
      b = 0;
    }
  }
  // The hash is on the way to the table load, and the occupied-or-free branch after that
  // load is the one the processor cannot guess: a short dependency chain matters more
  // than mixing quality. Two independent products per sixteen bytes.
  static std::uint32_t hash(std::string_view text) {
    constexpr std::uint64_t k1 = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t k2 = 0xD6E8FEB86659FD93ull;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t a, b, h = n;
    if (n <= 16) {
      words(p, n, a, b);
    } else {
      for (std::size_t i = 0; i + 16 < n; i += 16) h = ((h ^ load8(p + i)) * k1) ^ (load8(p + i + 8) * k2);
      a = load8(p + n - 16);  // the last sixteen bytes, overlapping the previous block
      b = load8(p + n - 8);
    }
    h = ((h ^ a) * k1) ^ (b * k2);
    return static_cast<std::uint32_t>(h >> 32);
  }

  bool grow() {
    const std::size_t wanted = table_.capacity == 0 ? min_capacity : table_.capacity * 2;
    if (wanted > max_capacity) return false;
    std::unique_ptr<Entry[]> fresh(new (std::nothrow) Entry[wanted]);
    if (!fresh) return false;
    for (std::size_t i = 0; i < table_.capacity; ++i) {
      const Entry& e = table_.entries[i];
      if (e.generation != generation_) continue;
      std::size_t j = e.hash & (wanted - 1);
      while (fresh[j].generation == generation_) j = (j + 1) & (wanted - 1);
      fresh[j] = e;
    }
    table_.entries = std::move(fresh);
    table_.capacity = wanted;
    return true;
  }

  // Equal bytes for texts of equal length (checked by the caller).
  static bool same_bytes(const char* stored, std::string_view text) {
    const std::size_t n = text.size();
    if (n > 16) return std::memcmp(stored, text.data(), n) == 0;
    std::uint64_t a, b, c, d;
    words(text.data(), n, a, b);
    words(stored, n, c, d);
    return ((a ^ c) | (b ^ d)) == 0;
  }

  Table& table_;
  std::uint32_t generation_ = 0;
  std::size_t count_ = 0;  // entries of this generation
};

}  // namespace nc
