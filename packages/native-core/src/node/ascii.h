// ascii.h: the ASCII whitespace of the DOM and HTML standards, and splitting on it.
// The one definition for the store, the selector engine and the serializer; the HTML
// parser keeps its own (it depends on nothing of the project).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nc {

// Tab, line feed, form feed, carriage return, space.
constexpr bool is_ascii_whitespace(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Calls f(token) for every non-empty run of `text` between ASCII whitespace, in order,
// repeats included; f returns true to stop. Returns whether it was stopped.
template <typename F>
bool for_each_whitespace_token(std::string_view text, F&& f) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && is_ascii_whitespace(text[i])) ++i;
    const std::size_t start = i;
    while (i < n && !is_ascii_whitespace(text[i])) ++i;
    if (i > start && f(text.substr(start, i - start))) return true;
  }
  return false;
}

// Whether `token` is one of the whitespace-separated pieces of `value` (the class
// test and the `~=` attribute test). A token holding whitespace or an empty one never is.
inline bool has_whitespace_token(std::string_view value, std::string_view token) {
  if (token.empty() || value.size() < token.size()) return false;
  for (const char c : token)
    if (is_ascii_whitespace(c)) return false;
  for (std::size_t at = value.find(token); at != std::string_view::npos; at = value.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    if ((at == 0 || is_ascii_whitespace(value[at - 1])) && (end == value.size() || is_ascii_whitespace(value[end])))
      return true;
  }
  return false;
}

// A set of tokens (views into texts that outlive it) for the loops over long class values:
// one block of slots, where a node-based set spends most of its time in an allocation
// and a cache miss per token.
class TokenSet {
 public:
  // Whether `token` (not empty) was new.
  bool insert(std::string_view token) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    Slot& slot = slots_[find(token, hash_of(token))];
    if (slot.data) return false;
    slot = Slot{token.data(), token.size(), hash_of(token)};
    ++count_;
    return true;
  }
  [[nodiscard]] bool contains(std::string_view token) const {
    return !slots_.empty() && slots_[find(token, hash_of(token))].data != nullptr;
  }

 private:
  struct Slot {
    const char* data = nullptr;  // null: empty (a token is never empty)
    std::size_t size = 0;
    std::uint32_t hash = 0;
  };
  // FNV-1a: class tokens are short.
  static std::uint32_t hash_of(std::string_view token) {
    std::uint32_t h = 2166136261u;
    for (const char c : token) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }
  // The slot holding `token`, or the empty one where it would go; never more than half
  // full, so the probe ends.
  [[nodiscard]] std::size_t find(std::string_view token, std::uint32_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Slot& s = slots_[at];
      if (!s.data || (s.hash == hash && std::string_view(s.data, s.size) == token)) return at;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& s : old) {
      if (!s.data) continue;
      std::size_t at = s.hash & mask;
      while (slots_[at].data) at = (at + 1) & mask;
      slots_[at] = s;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size
  std::size_t count_ = 0;
};

}  // namespace nc
