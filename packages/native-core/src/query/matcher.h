// matcher.h: the matcher of one query, shared by matching.cpp and queries.cpp.
// Everything works on slot indices that came from the store's own links (or
// were validated on entry), so no id is checked twice.
//
// One Matcher lives for one query (a walk, an index pass, one closest or one
// match test), over a store that does not change meanwhile. It starts with
// plain walks: ancestors for ` `, earlier siblings for `~`, sibling counts for
// the structural pseudo-classes. Those repeat work across candidates (a deep
// chain, a parent of many children), so once they have cost about one step
// per slot the matcher turns on per-query tables (QueryMemo): each (node, step)
// of a ` ` or `~` loop is answered once, and a parent's children are numbered
// once per kind of position. The answers are the same either way; the tables
// only bound the work to O(slots x steps).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "document/document_store.h"
#include "query/matching.h"
#include "query/selector.h"

namespace nc {

struct QueryMemo;
struct HasMemo;

class Matcher {
 public:
  // `plain_steps`: how many plain steps before the tables (0: from the start);
  // by default one per slot plus plain_steps_before_memo; negative: never.
  Matcher(const DocumentStore& store, const MatchContext& context,
          std::optional<std::int64_t> plain_steps = std::nullopt);
  ~Matcher();
  Matcher(const Matcher&) = delete;
  Matcher& operator=(const Matcher&) = delete;

  bool is_scope(std::uint32_t n) const { return context_.scope && *context_.scope == id_at(n); }

  std::uint32_t previous_element(std::uint32_t n) const {
    std::uint32_t p = store_.slot(n).previous_sibling;
    while (p != no_slot && store_.slot(p).kind != NodeKind::Element) p = store_.slot(p).previous_sibling;
    return p;
  }
  std::uint32_t next_element(std::uint32_t n) const {
    std::uint32_t p = store_.slot(n).next_sibling;
    while (p != no_slot && store_.slot(p).kind != NodeKind::Element) p = store_.slot(p).next_sibling;
    return p;
  }

  // The compound alone, on any slot of the store.
  bool simple(std::uint32_t n, const SimpleSelector& s);
  // Steps 0..last of `steps` with node n at `last`. `base` keeps the table
  // rows of the several complex selectors of one list apart.
  bool chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, std::size_t base = 0);
  // Any complex selector of the list at its last step.
  bool any_complex(std::uint32_t n, const ParsedSelector& selector);
  // The descendants of `root` (a valid slot) that match, in preorder; the first of them.
  void collect(std::uint32_t root, const ParsedSelector& selector, std::vector<NodeId>& out);
  std::optional<NodeId> first(std::uint32_t root, const ParsedSelector& selector);

  // Nodes the walks of collect() and first() have visited so far.
  std::uint64_t scanned() const { return scanned_; }

  std::uint64_t position(std::uint32_t n, const SimpleSelector* filter);
  std::uint64_t reverse_position(std::uint32_t n, const SimpleSelector* filter);
  std::uint64_t type_position(std::uint32_t n);
  std::uint64_t type_reverse_position(std::uint32_t n);
  bool relative_has(std::uint32_t n, Combinator c, const SimpleSelector& s);

 private:
  template <typename Found>
  void scan(std::uint32_t root, const ParsedSelector& selector, Found&& found);
  bool compound(std::uint32_t n, const ElementData& e, const CompoundSelector& c);
  bool has_below(std::uint32_t n, HasMemo& h);
  bool pseudo(std::uint32_t n, const ElementData& e, const PseudoClassSelector& p);
  // The backtracking walk of chain() without tables; false in `gave_up` when the
  // plain budget ran out first (the answer is then not known).
  bool plain_chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, bool& gave_up);
  bool memo_chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, std::size_t base);
  // Counts plain steps; sets up the tables once the budget is spent.
  void spend(std::uint64_t steps) {
    plain_left_ -= static_cast<std::int64_t>(steps);
    if (plain_left_ < 0 && !memo_ && memo_allowed_) start_memo();
  }
  void start_memo();

  const DocumentStore& store_;
  const MatchContext& context_;
  std::optional<std::int64_t> plain_steps_;  // as given, for the inner queries of :has
  std::int64_t plain_left_;
  bool memo_allowed_;
  std::unique_ptr<QueryMemo> memo_;
  std::uint64_t scanned_ = 0;
  // The open ` ` / `~` loops of memo_chain, innermost last.
  struct Frame {
    std::uint32_t start;
    std::uint32_t current;
    std::size_t step;  // the step the loop looks for
  };
  std::vector<Frame> frames_;
};

}  // namespace nc
