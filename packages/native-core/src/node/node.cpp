#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "node/attribute.h"
#include "node/element_data.h"
#include "node/node_id.h"
#include "node/result.h"
#include "node/string_arena.h"

namespace nc {

std::string debug_string(NodeId id) {
  std::string out = "NodeId { index: ";
  out += std::to_string(id.index);
  out += ", generation: ";
  out += std::to_string(id.generation);
  out += " }";
  return out;
}

namespace {
constexpr std::size_t first_chunk = 4096;
constexpr std::size_t largest_chunk = std::size_t{1} << 20;
}  // namespace

void StringArena::add_chunk(std::size_t capacity) {
  NC_CHECK(chunks_.size() < StringRef::max_chunks, "text arena is full");
  char* data = static_cast<char*>(std::malloc(capacity));
  if (data == nullptr) throw std::bad_alloc();  // as a std::vector would; the binding decides
  Chunk chunk;
  chunk.data.reset(data);
  chunk.capacity = capacity;
  chunks_.push_back(std::move(chunk));
  allocated_ += capacity;
}

void StringArena::reserve(std::size_t bytes) {
  if (current_ != no_chunk && chunks_[current_].capacity - chunks_[current_].used >= bytes) return;
  // Offsets within a chunk have 24 bits: a larger reservation is only a first part.
  add_chunk(std::clamp(bytes, first_chunk, StringRef::max_chunk_bytes));
  current_ = static_cast<std::uint32_t>(chunks_.size() - 1);
}

StringRef StringArena::add_slow(std::string_view text) {
  if (text.empty()) return {};
  // A length beyond 32 bits cannot be addressed; no input of this add-on can make one
  // (a JavaScript string holds fewer than 2^30 code units).
  NC_CHECK(text.size() <= std::numeric_limits<std::uint32_t>::max(), "text too long for the store");
  std::uint32_t target = current_;
  const bool fits = current_ != no_chunk && chunks_[current_].capacity - chunks_[current_].used >= text.size();
  if (text.size() >= StringRef::whole_chunk || (!fits && text.size() > largest_chunk / 4)) {
    // A large text gets a chunk of its own; the chunk that small texts fill stays current.
    add_chunk(text.size());
    target = static_cast<std::uint32_t>(chunks_.size() - 1);
  } else if (!fits) {
    const std::size_t grown =
        current_ == no_chunk ? first_chunk : std::min(chunks_[current_].capacity * 2, largest_chunk);
    add_chunk(std::max(grown, text.size()));
    target = current_ = static_cast<std::uint32_t>(chunks_.size() - 1);
  }
  Chunk& chunk = chunks_[target];
  // `text` may lie in an older chunk (or earlier in this one); chunks never move.
  std::memcpy(chunk.data.get() + chunk.used, text.data(), text.size());
  // A text too long for the length field is alone in its chunk.
  const auto length =
      text.size() >= StringRef::whole_chunk ? StringRef::whole_chunk : static_cast<std::uint32_t>(text.size());
  const StringRef ref{target, static_cast<std::uint32_t>(chunk.used), length};
  chunk.used += text.size();
  written_ += text.size();
  return ref;
}

void StringArena::shrink_to_fit() {
  if (current_ == no_chunk) return;
  Chunk& chunk = chunks_[current_];
  if (chunk.used == chunk.capacity || chunk.used == 0) return;
  char* data = static_cast<char*>(std::realloc(chunk.data.get(), chunk.used));
  if (!data) return;  // the old block stays valid
  (void)chunk.data.release();
  chunk.data.reset(data);
  allocated_ -= chunk.capacity - chunk.used;
  chunk.capacity = chunk.used;
}

std::uint32_t NameTable::intern(std::string_view name) {
  if (slots_.empty()) {
    slots_.assign(first_slots, empty_slot);
    entries_.reserve(first_slots / 2);
  }
  const std::uint32_t hash = hash_of(name);
  std::uint32_t at = probe(name, hash);
  if (slots_[at] != empty_slot) return slots_[at] - 1;
  // Ids and slots hold id + 1 in 32 bits; names longer than 32 bits cannot come from
  // any input (a JavaScript string holds fewer than 2^30 code units).
  NC_CHECK(entries_.size() < std::numeric_limits<std::uint32_t>::max() - 1, "name table is full");
  NC_CHECK(name.size() <= std::numeric_limits<std::uint32_t>::max(), "name too long for the store");
  const std::string_view kept = arena_.view(arena_.add(name));
  const auto id = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(Entry{kept.data(), static_cast<std::uint32_t>(kept.size()), hash});
  slots_[at] = id + 1;
  if (entries_.size() * 2 > slots_.size()) grow_slots();
  return id;
}

std::uint32_t NameTable::add_alias(std::uint32_t of) {
  NC_CHECK(of < entries_.size() && !is_alias(of), "alias of a name the table does not hold");
  NC_CHECK(entries_.size() < std::numeric_limits<std::uint32_t>::max() - 1, "name table is full");
  const auto id = static_cast<std::uint32_t>(entries_.size());
  const Entry copy = entries_[of];
  entries_.push_back(copy);
  // Numbers between the last alias and this one are their own canonical numbers.
  for (auto n = static_cast<std::uint32_t>(canonical_.size()); n < id; ++n) canonical_.push_back(n);
  canonical_.push_back(of);
  return id;
}

void NameTable::grow_slots() {
  std::vector<std::uint32_t> old = std::move(slots_);
  slots_.assign(old.size() * 2, empty_slot);
  const auto mask = static_cast<std::uint32_t>(slots_.size() - 1);
  for (const std::uint32_t slot : old) {
    if (slot == empty_slot) continue;
    std::uint32_t at = entries_[slot - 1].hash & mask;
    while (slots_[at] != empty_slot) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return out;
}

bool has_ascii_upper(std::string_view text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') return true;
  return false;
}

bool equals_ascii_lowercase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    if (c != lower[i]) return false;
  }
  return true;
}

std::string ascii_uppercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
  return out;
}

}  // namespace nc
