/*
 * Turns selector text into a parsed entry and picks the index list that can narrow its matches.
 * Lookups go through a Borrow, whose entry_for tries the previous call's entry, then the map, then
 * the parser. The index choice is stored beside the parsed selector, so later hits reuse both.
 */
#include "query/selector_cache.h"

#include "node/result.h"
#include "query/parser/selector_parser.h"

namespace nc {

IndexedPath indexed_path_for(const SimpleSelector& s) {
  using Shape = SimpleSelector::Shape;
  using Index = IndexedPath::Index;
  switch (s.shape) {
    case Shape::Id: return {Index::Id, s.name};
    case Shape::Class: return {Index::Class, s.name};
    // Only the type becomes the key: "div.card" gives Tag "div", so candidates may still lack the
    // class.
    case Shape::Type:
    case Shape::TypeAndClass: return {Index::Tag, s.name};
    case Shape::Compound: {
      const CompoundSelector& c = *s.compound;
      if (c.id) return {Index::Id, *c.id};
      if (c.tag) return {Index::Tag, *c.tag};
      if (!c.classes.empty()) return {Index::Class, c.classes.front()};
      return {};
    }
    case Shape::Universal: return {};
  }
  return {};
}

IndexedPath indexed_path_for(const ParsedSelector& selector) {
  // "a, b" has two groups and "ul > li" two steps, so neither gets an index.
  if (selector.selectors.size() != 1 || selector.selectors[0].size() != 1) return {};
  return indexed_path_for(selector.selectors[0][0].selector);
}

SelectorCache::Borrow::Borrow(SelectorCache& cache) : cache_(cache) {
  NC_CHECK(!cache.borrowed_, "selector cache is already borrowed");
  cache.borrowed_ = true;
}

SelectorResult<const SelectorCache::Entry*> SelectorCache::Borrow::entry_for(std::string_view text) {
  if (cache_.last_key_ && *cache_.last_key_ == text) return cache_.last_entry_;
  auto& entries = cache_.entries_;
  auto found = entries.find(text);
  if (found == entries.end()) {
    // A failed parse returns here, before the map or the last-entry pointers change.
    ParsedSelector parsed = NC_TRY(css::parse_selector_list(text));
    entries.emplace(std::string(text), Entry{std::move(parsed), {}});
    found = entries.find(text);
    NC_CHECK(found != entries.end(), "selector cache entry should exist after insertion");
    // Derived after the move, so the key views the map's own copy.
    found->second.indexed = indexed_path_for(found->second.selector);
  }
  cache_.last_key_ = &found->first;
  cache_.last_entry_ = &found->second;
  return &found->second;
}

}  // namespace nc
