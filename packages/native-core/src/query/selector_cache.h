// selector_cache.h: the per-document cache of parsed selectors.
// Keyed by the selector text exactly as the caller passed it (untrimmed, so
// "div" and " div" are two entries). Only successful parses are stored; a parse
// depends on the text alone, so entries never go stale and are never evicted.
// Each query holds the cache's exclusive borrow for its whole length; no
// JavaScript runs during a call, so finding it taken is an internal fault.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "document/document_store.h"
#include "query/selector.h"
#include "query/selector_error.h"

namespace nc {

// Which lookup index a one-step, one-group selector can be answered from.
struct IndexedPath {
  enum class Index : std::uint8_t { None, Id, Class, Tag };
  Index index = Index::None;
  std::string_view key;  // points into the selector it was derived from
};
// The index choice for a single compound: id, then tag, then first class.
[[nodiscard]] IndexedPath indexed_path_for(const SimpleSelector& selector);
[[nodiscard]] IndexedPath indexed_path_for(const ParsedSelector& selector);

class SelectorCache {
 public:
  SelectorCache() = default;
  // Pinned: the last-entry pointers below point into this map.
  SelectorCache(const SelectorCache&) = delete;
  SelectorCache& operator=(const SelectorCache&) = delete;

  struct Entry {
    ParsedSelector selector;
    IndexedPath indexed;  // classified once, when stored
  };

  // Held for one selector call; releases the borrow when it goes.
  class Borrow {
   public:
    explicit Borrow(SelectorCache& cache);
    ~Borrow() { cache_.borrowed_ = false; }
    Borrow(const Borrow&) = delete;
    Borrow& operator=(const Borrow&) = delete;
    // The stored entry for `text`, parsing and storing it on a miss; a failed
    // parse is returned and nothing is stored.
    [[nodiscard]] SelectorResult<const Entry*> entry_for(std::string_view text);

   private:
    SelectorCache& cache_;
  };

  [[nodiscard]] std::size_t size() const { return entries_.size(); }
  // Drops every entry (the document's store is being given back).
  void clear() {
    last_key_ = nullptr;
    last_entry_ = nullptr;
    decltype(entries_)().swap(entries_);  // its buckets too
  }
  [[nodiscard]] bool contains(std::string_view text) const { return entries_.find(text) != entries_.end(); }

 private:
  std::unordered_map<std::string, Entry, StringHash, std::equal_to<>> entries_;
  // The entry of the previous call: callers repeat a selector far more often
  // than they alternate, and one comparison is cheaper than hashing the text.
  // Map nodes never move, so both pointers stay valid.
  const std::string* last_key_ = nullptr;
  const Entry* last_entry_ = nullptr;
  bool borrowed_ = false;
};

}  // namespace nc
