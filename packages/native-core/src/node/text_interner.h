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
  static constexpr std::size_t max_length = 64;

  // A reference to `text` in `arena`: an earlier copy when there is one, else a new one.
  [[nodiscard]] StringRef add(StringArena& arena, std::string_view text) {
    if (text.empty() || text.size() > max_length) return arena.add(text);
    if (count_ * 2 >= capacity_ && !grow()) return arena.add(text);
    const std::uint32_t h = hash(text);
    std::size_t i = h & (capacity_ - 1);
    while (true) {
      Entry& e = entries_[i];
      if (e.ref.length == 0) {
        e.hash = h;
        e.ref = arena.add(text);
        ++count_;
        return e.ref;
      }
      if (e.hash == h && e.ref.length == text.size() && arena.view(e.ref) == text) return e.ref;
      i = (i + 1) & (capacity_ - 1);
    }
  }

 private:
  struct Entry {
    std::uint32_t hash = 0;
    StringRef ref;  // length 0: empty entry
  };
  // The table stops growing here; later texts are stored without sharing.
  static constexpr std::size_t max_capacity = std::size_t{1} << 17;

  static std::uint32_t hash(std::string_view text) {
    constexpr std::uint64_t k = 0x9E3779B97F4A7C15ull;
    std::uint64_t h = text.size() * k;
    const char* p = text.data();
    std::size_t n = text.size();
    for (; n >= 8; p += 8, n -= 8) {
      std::uint64_t w;
      std::memcpy(&w, p, 8);
      h = (h ^ w) * k;
      h ^= h >> 32;
    }
    if (n > 0) {
      std::uint64_t w = 0;
      std::memcpy(&w, p, n);
      h = (h ^ w) * k;
      h ^= h >> 32;
    }
    return static_cast<std::uint32_t>(h);
  }

  bool grow() {
    const std::size_t wanted = capacity_ == 0 ? 1024 : capacity_ * 2;
    if (wanted > max_capacity) return false;
    std::unique_ptr<Entry[]> fresh(new (std::nothrow) Entry[wanted]);
    if (!fresh) return false;
    for (std::size_t i = 0; i < capacity_; ++i) {
      const Entry& e = entries_[i];
      if (e.ref.length == 0) continue;
      std::size_t j = e.hash & (wanted - 1);
      while (fresh[j].ref.length != 0) j = (j + 1) & (wanted - 1);
      fresh[j] = e;
    }
    entries_ = std::move(fresh);
    capacity_ = wanted;
    return true;
  }

  std::unique_ptr<Entry[]> entries_;
  std::size_t capacity_ = 0;
  std::size_t count_ = 0;
};

}  // namespace nc
