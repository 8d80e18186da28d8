// open_elements.h: the tree builder's stack of open elements.
// Each entry keeps the node, its tag atom, name key and namespace, and the categories the
// rules ask about, so scope checks and "current node is X" never cross into the sink.
// Depth is unbounded; every walk over it is a loop.
//
// Beside the entries the stack keeps, per name key and per category, the positions where
// such elements stand (ascending). "Has an element in scope" is then a comparison of the
// topmost position of the name with the topmost position of the scope's barriers, not a
// walk: a million open elements cost nothing per token. Pushes and pops keep these lists
// in step. A removal or insertion in the middle ("remove from the stack", the adoption
// agency) redoes the entries above that point only; the adoption agency's usual edit (an
// element moving a few places up) only touches the lists of the few elements it moves.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

#include "html/qualified_name.h"

namespace html {

// A name key: the atom's index for known names, atom_count + the interned index otherwise.
using NameKey = std::uint32_t;

enum class Category : std::uint8_t {
  Html,             // in the HTML namespace
  DefaultBarrier,   // ends "in scope"
  ListItemBarrier,  // ol, ul: also end "in list item scope"
  ButtonBarrier,    // button: also ends "in button scope"
  TableBarrier,     // html, table, template: end "in table scope"
  Special,          // the "special" category
  ModeAnchor,       // decides "reset the insertion mode appropriately"
  HtmlIntegrationPoint,
  MathMlTextIntegrationPoint,
  NeedsEndTag,   // an open one at the end of the body is a parse error
  ListItemStop,  // special but not address, div or p: ends the li/dd/dt walk
};
inline constexpr std::size_t category_count = 11;
constexpr std::uint16_t bit(Category c) noexcept { return std::uint16_t(1u << unsigned(c)); }

enum class Scope : std::uint8_t { Default, ListItem, Button, Table };

template <typename Handle>
struct OpenElement {
  Handle node{};
  std::uint32_t serial = 0;  // the builder's number for the element: identity without the sink
  Atom atom = Atom::Unknown;
  Namespace ns = Namespace::Html;
  std::uint16_t categories = 0;
  NameKey key = 0;

  [[nodiscard]] bool is(Category c) const noexcept { return categories & bit(c); }
  [[nodiscard]] bool is_html(Atom a) const noexcept { return ns == Namespace::Html && atom == a; }
};

template <typename Handle>
class OpenElements {
 public:
  using Entry = OpenElement<Handle>;
  static constexpr std::int64_t none = -1;

  [[nodiscard]] std::size_t size() const noexcept { return entries_.size(); }
  [[nodiscard]] bool empty() const noexcept { return entries_.empty(); }
  [[nodiscard]] const Entry& operator[](std::size_t i) const noexcept { return entries_[i]; }
  [[nodiscard]] const Entry& current() const noexcept { return entries_.back(); }

  void push(const Entry& e) {
    const auto pos = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(e);
    record(e, pos);
  }

  Entry pop() {
    Entry e = entries_.back();
    entries_.pop_back();
    auto& keys = key_positions(e);
    keys[e.key].pop_back();
    for (unsigned bits = e.categories; bits != 0; bits &= bits - 1) by_category_[std::countr_zero(bits)].pop_back();
    return e;
  }

  void erase(std::size_t index) {
    std::vector<Entry> tail(entries_.begin() + std::ptrdiff_t(index) + 1, entries_.end());
    replace_tail(index, tail);
  }
  void insert(std::size_t index, const Entry& e) {
    std::vector<Entry> tail;
    tail.reserve(entries_.size() - index + 1);
    tail.push_back(e);
    tail.insert(tail.end(), entries_.begin() + std::ptrdiff_t(index), entries_.end());
    replace_tail(index, tail);
  }
  // Everything from `from` up is replaced by `tail`.
  void replace_tail(std::size_t from, std::span<const Entry> tail) {
    while (entries_.size() > from) pop();
    for (const Entry& e : tail) push(e);
  }
  // The entry at `from` leaves, the ones above it up to `to` move down one place, and
  // `moved` (same name and categories as the one that left) takes place `to`. Only the
  // position lists of these entries change, and only in the range [from, to].
  void move_up(std::size_t from, std::size_t to, const Entry& moved) {
    std::rotate(entries_.begin() + std::ptrdiff_t(from), entries_.begin() + std::ptrdiff_t(from) + 1,
                entries_.begin() + std::ptrdiff_t(to) + 1);
    entries_[to] = moved;
    std::vector<std::uint32_t>* lists[64];
    std::size_t count = 0;
    auto add = [&](std::vector<std::uint32_t>* list) {
      for (std::size_t i = 0; i < count; ++i)
        if (lists[i] == list) return;
      if (count < std::size(lists)) lists[count++] = list;
    };
    for (std::size_t i = from; i <= to && count < std::size(lists); ++i) {
      const Entry& e = entries_[i];
      add(&key_positions(e)[e.key]);
      for (unsigned bits = e.categories; bits != 0; bits &= bits - 1) add(&by_category_[std::countr_zero(bits)]);
    }
    if (count == std::size(lists)) {  // a long move (never made by the adoption agency): start over
      rebuild();
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      std::vector<std::uint32_t>& list = *lists[i];
      auto lo = std::lower_bound(list.begin(), list.end(), std::uint32_t(from));
      auto hi = std::upper_bound(lo, list.end(), std::uint32_t(to));
      if (lo == hi) continue;
      const bool had_from = *lo == from;
      for (auto it = lo; it != hi; ++it) --*it;  // from itself wraps to `to` below
      if (had_from) {
        std::rotate(lo, lo + 1, hi);
        *(hi - 1) = std::uint32_t(to);
      }
    }
  }
  void replace(std::size_t index, const Entry& e) {
    // Same name and categories (the adoption agency swaps a node for its copy).
    entries_[index].node = e.node;
    entries_[index].serial = e.serial;
  }

  // The position of the topmost element of the category, or none.
  [[nodiscard]] std::int64_t top_of(Category c) const noexcept {
    const auto& v = by_category_[std::size_t(c)];
    return v.empty() ? none : v.back();
  }
  // The position of the first element of the category above `position`, or none.
  [[nodiscard]] std::int64_t next_of(Category c, std::size_t position) const noexcept {
    const auto& v = by_category_[std::size_t(c)];
    auto it = std::upper_bound(v.begin(), v.end(), std::uint32_t(position));
    return it == v.end() ? none : std::int64_t(*it);
  }
  // The position of the topmost HTML element with this name key, or none.
  [[nodiscard]] std::int64_t top_html(NameKey key) const noexcept {
    return key < html_keys_.size() && !html_keys_[key].empty() ? html_keys_[key].back() : none;
  }
  // The same for elements outside the HTML namespace, by their lowercase name.
  [[nodiscard]] std::int64_t top_foreign(NameKey key) const noexcept {
    return key < foreign_keys_.size() && !foreign_keys_[key].empty() ? foreign_keys_[key].back() : none;
  }
  [[nodiscard]] bool contains_html(NameKey key) const noexcept { return top_html(key) != none; }

  [[nodiscard]] std::int64_t top_barrier(Scope scope) const noexcept {
    switch (scope) {
      case Scope::Default: return top_of(Category::DefaultBarrier);
      case Scope::ListItem: return std::max(top_of(Category::DefaultBarrier), top_of(Category::ListItemBarrier));
      case Scope::Button: return std::max(top_of(Category::DefaultBarrier), top_of(Category::ButtonBarrier));
      case Scope::Table: return top_of(Category::TableBarrier);
    }
    return none;
  }

  // "Has an element in the specific scope": an HTML element with the key, and no barrier
  // above it (the element may be a barrier itself).
  [[nodiscard]] bool has_in_scope(NameKey key, Scope scope) const noexcept {
    const std::int64_t at = top_html(key);
    return at != none && at >= top_barrier(scope);
  }
  [[nodiscard]] bool has_position_in_scope(std::int64_t at, Scope scope) const noexcept {
    return at != none && at >= top_barrier(scope);
  }

  // Position of the HTML element with this serial and name key: a walk over the elements
  // of that name only.
  [[nodiscard]] std::int64_t find_html(std::uint32_t serial, NameKey key) const noexcept {
    if (key >= html_keys_.size()) return none;
    const auto& positions = html_keys_[key];
    for (std::size_t i = positions.size(); i-- > 0;)
      if (entries_[positions[i]].serial == serial) return positions[i];
    return none;
  }

  // Position of the entry with this serial, searched from the top; none when absent.
  [[nodiscard]] std::int64_t find(std::uint32_t serial) const noexcept {
    for (std::size_t i = entries_.size(); i-- > 0;)
      if (entries_[i].serial == serial) return std::int64_t(i);
    return none;
  }

  // Empties the stack; the lists keep their capacity for the next parse.
  void clear() {
    entries_.clear();
    rebuild();
  }
  [[nodiscard]] std::size_t capacity_bytes() const noexcept {
    std::size_t bytes = entries_.capacity() * sizeof(Entry);
    for (const auto* keys : {&html_keys_, &foreign_keys_}) {
      bytes += keys->capacity() * sizeof(std::vector<std::uint32_t>);
      for (const auto& v : *keys) bytes += v.capacity() * sizeof(std::uint32_t);
    }
    for (const auto& v : by_category_) bytes += v.capacity() * sizeof(std::uint32_t);
    return bytes;
  }

 private:
  std::vector<std::vector<std::uint32_t>>& key_positions(const Entry& e) {
    return e.ns == Namespace::Html ? html_keys_ : foreign_keys_;
  }
  void record(const Entry& e, std::uint32_t pos) {
    auto& keys = key_positions(e);
    if (keys.size() <= e.key) keys.resize(std::size_t(e.key) + 1);
    keys[e.key].push_back(pos);
    for (unsigned bits = e.categories; bits != 0; bits &= bits - 1) by_category_[std::countr_zero(bits)].push_back(pos);
  }
  void rebuild() {
    for (auto& v : html_keys_) v.clear();
    for (auto& v : foreign_keys_) v.clear();
    for (auto& v : by_category_) v.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) record(entries_[i], std::uint32_t(i));
  }

  std::vector<Entry> entries_;
  std::vector<std::vector<std::uint32_t>> html_keys_;
  std::vector<std::vector<std::uint32_t>> foreign_keys_;
  std::vector<std::uint32_t> by_category_[category_count];
};

}  // namespace html
