// text_interner.h: one stored copy of each repeated short text while a document is parsed.
// Real pages repeat the same whitespace runs, class values and link targets hundreds of
// times; sharing their bytes makes text the smaller part of a store instead of the larger.
// Sharing is safe because a StringRef's bytes never change: an in-place extension only
// writes past the arena's tail, where no other reference can reach.
#pragma once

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
      table_.entries.reset();
      table_.capacity = 0;
      table_.generation = 1;
    }
    generation_ = table_.generation;
  }
  TextInterner(const TextInterner&) = delete;
  TextInterner& operator=(const TextInterner&) = delete;

  // A reference to `text` in `arena`: an earlier copy when there is one, else a new one.
  [[nodiscard]] StringRef add(StringArena& arena, std::string_view text) {
    if (text.empty() || text.size() > max_length) return arena.add(text);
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
  struct Table {
    std::unique_ptr<Entry[]> entries;
    std::size_t capacity = 0;
    std::uint32_t generation = 0;
  };
  static Table& thread_table() {
    thread_local Table table;
    return table;
  }
  // The table stops growing here; later texts are stored without sharing.
  static constexpr std::size_t max_capacity = std::size_t{1} << 16;

  static std::uint64_t load(const char* p, std::size_t n) {
    std::uint64_t w = 0;
    std::memcpy(&w, p, n);
    return w;
  }
  static std::uint32_t hash(std::string_view text) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    const char* p = text.data();
    const std::size_t n = text.size();
    std::uint64_t h = n * k;
    auto mix = [&](std::uint64_t w) {
      h = (h ^ w) * k;
      h ^= h >> 32;
    };
    if (n >= 8) {
      std::size_t i = 0;
      for (; i + 8 < n; i += 8) mix(load(p + i, 8));
      mix(load(p + n - 8, 8));  // the last eight bytes, overlapping the previous word
    } else if (n >= 4) {
      mix(load(p, 4) | (load(p + n - 4, 4) << 32));
    } else {
      mix(static_cast<unsigned char>(p[0]) | (std::uint64_t{static_cast<unsigned char>(p[n / 2])} << 8) |
          (std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 16));
    }
    return static_cast<std::uint32_t>(h);
  }

  bool grow() {
    const std::size_t wanted = table_.capacity == 0 ? 1024 : table_.capacity * 2;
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

  // Equal bytes for texts of equal length (checked by the caller), without a call for
  // the short ones that make up most of a page's repeats.
  static bool same_bytes(const char* stored, std::string_view text) {
    const char* p = text.data();
    const std::size_t n = text.size();
    if (n >= 8) {
      if (n > 16) return std::memcmp(stored, p, n) == 0;
      return load(stored, 8) == load(p, 8) && load(stored + n - 8, 8) == load(p + n - 8, 8);
    }
    if (n >= 4) return load(stored, 4) == load(p, 4) && load(stored + n - 4, 4) == load(p + n - 4, 4);
    for (std::size_t i = 0; i < n; ++i)
      if (stored[i] != p[i]) return false;
    return true;
  }

  Table& table_;
  std::uint32_t generation_ = 0;
  std::size_t count_ = 0;  // entries of this generation
};

}  // namespace nc
