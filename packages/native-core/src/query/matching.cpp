#include "query/matching.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "query/match_outcome.h"
#include "query/matcher.h"
#include "query/queries.h"

namespace nc {

namespace {

using Shape = SimpleSelector::Shape;
using PseudoKind = PseudoClassSelector::Kind;

bool has_id(const ElementData& e, std::string_view id) {
  const std::optional<std::string_view> v = e.attributes.get("id");
  return v && *v == id;
}
bool has_class(const ElementData& e, std::string_view token) {
  const std::optional<std::string_view> v = e.attributes.get("class");
  return v && has_whitespace_token(*v, token);
}

bool attribute(const ElementData& e, const AttributeSelector& a) {
  using Kind = AttributeSelector::Kind;
  const std::optional<std::string_view> found = e.attributes.get(a.name);
  if (a.kind == Kind::Exists) return found.has_value();
  if (!found) return false;
  const std::string_view v = *found;
  const std::string_view want = a.value;
  if (a.kind == Kind::Equals) return v == want;
  if (want.empty()) return false;
  switch (a.kind) {
    case Kind::Includes: return has_whitespace_token(v, want);
    case Kind::DashMatch: {
      auto dash = [&](std::string_view piece) {
        return piece == want || (piece.size() > want.size() && piece.starts_with(want) && piece[want.size()] == '-');
      };
      if (a.name != "class") return dash(v);
      return for_each_whitespace_token(v, dash);
    }
    case Kind::Prefix: return v.starts_with(want);
    case Kind::Suffix: return v.ends_with(want);
    case Kind::Substring: return v.find(want) != std::string_view::npos;
    default: return false;
  }
}

bool loops(Combinator c) { return c == Combinator::Descendant || c == Combinator::SubsequentSibling; }

bool free_of_scope(const ParsedSelector& selector);
// Whether ":scope" appears nowhere in the compound, except inside a :has of its
// own (where it names that :has's element).
bool free_of_scope(const SimpleSelector& s) {
  if (s.shape != Shape::Compound) return true;
  const CompoundSelector& c = *s.compound;
  for (const PseudoClassSelector& p : c.pseudo_classes) {
    if (p.kind == PseudoKind::Scope) return false;
    if (p.selector && !free_of_scope(*p.selector)) return false;
  }
  for (const SimpleSelector& n : c.negations)
    if (!free_of_scope(n)) return false;
  for (const SimpleSelector& a : c.alternatives)
    if (!free_of_scope(a)) return false;
  return true;
}
bool free_of_scope(const ParsedSelector& selector) {
  for (const ComplexSelector& complex : selector.selectors)
    for (const SelectorStep& step : complex)
      if (!free_of_scope(step.selector)) return false;
  return true;
}

}  // namespace

// --- per-query tables ---------------------------------------------------------------

// Answers are bytes: 0 not known yet, else one of these.
constexpr std::uint8_t memo_false = 1;
constexpr std::uint8_t memo_true = 2;
// Beyond this the tables stop growing and the plain walks answer the rest:
// slower, never wrong, and no allocation failure on a huge store and list.
constexpr std::size_t memo_byte_limit = std::size_t{1} << 28;

// A :has row, keyed by the pseudo-class: whether some descendant of the node
// matches its list. Only for a list free of ":scope", whose matches then do not
// depend on the element asking, so one inner matcher serves them all.
struct HasMemo {
  const PseudoClassSelector* key = nullptr;
  std::vector<std::uint8_t> row;  // empty: the list names :scope, ask it per element
  MatchContext context;
  std::unique_ptr<Matcher> inner;
};

struct QueryMemo {
  explicit QueryMemo(const DocumentStore& s) : store(s), slots(s.slot_count()) {}

  // Chain rows, by base + j for a step j whose right neighbour links by ` `
  // (or `~`): whether the node or one of its ancestors (or earlier element
  // siblings) matches steps 0..j.
  std::vector<std::vector<std::uint8_t>> chain_rows;
  // :has(~ X) rows, keyed by X: whether the node or a later element sibling matches X.
  std::vector<std::pair<const SimpleSelector*, std::vector<std::uint8_t>>> sibling_rows;
  // 1-based positions among a parent's element children, counting only those
  // that pass `filter` (all when null); 0 until the parent is numbered.
  struct Numbers {
    const SimpleSelector* filter = nullptr;
    std::vector<std::uint32_t> forward, backward;
  };
  std::vector<std::unique_ptr<Numbers>> numbers;
  std::unique_ptr<Numbers> type_numbers;   // the same among children of the same name
  std::vector<std::uint32_t> type_counts;  // by name number; all zero between parents
  std::vector<std::unique_ptr<HasMemo>> has_rows;

  // A zeroed row of one byte per slot, or null once the limit is reached.
  std::uint8_t* row(std::vector<std::uint8_t>& r) {
    if (r.empty()) {
      if (!take(slots)) return nullptr;
      r.assign(slots, 0);
    }
    return r.data();
  }
  std::uint8_t* chain_row(std::size_t key) {
    if (key >= chain_rows.size()) {
      if (!take(sizeof(std::vector<std::uint8_t>) * (key + 1 - chain_rows.size()))) return nullptr;
      chain_rows.resize(key + 1);
    }
    return row(chain_rows[key]);
  }
  std::uint8_t* sibling_row(const SimpleSelector* key) {
    for (auto& [k, r] : sibling_rows)
      if (k == key) return r.data();
    if (!take(slots)) return nullptr;
    sibling_rows.emplace_back(key, std::vector<std::uint8_t>(slots, 0));
    return sibling_rows.back().second.data();
  }
  Numbers* numbers_for(const SimpleSelector* filter) {
    for (const auto& n : numbers)
      if (n->filter == filter) return n.get();
    if (!take(2 * slots * sizeof(std::uint32_t))) return nullptr;
    auto made = std::make_unique<Numbers>();
    made->filter = filter;
    made->forward.assign(slots, 0);
    made->backward.assign(slots, 0);
    numbers.push_back(std::move(made));
    return numbers.back().get();
  }
  HasMemo* has_row(const PseudoClassSelector& p) {
    for (const auto& h : has_rows)
      if (h->key == &p) return h.get();
    auto made = std::make_unique<HasMemo>();
    made->key = &p;
    if (free_of_scope(*p.has) && take(slots)) {
      made->row.assign(slots, 0);
      made->inner = std::make_unique<Matcher>(store, made->context);
    }
    has_rows.push_back(std::move(made));
    return has_rows.back().get();
  }
  Numbers* type_table() {
    if (!type_numbers) {
      if (!take(2 * slots * sizeof(std::uint32_t) + store.name_count() * sizeof(std::uint32_t))) return nullptr;
      type_numbers = std::make_unique<Numbers>();
      type_numbers->forward.assign(slots, 0);
      type_numbers->backward.assign(slots, 0);
      type_counts.assign(store.name_count(), 0);
    }
    return type_numbers.get();
  }

  const DocumentStore& store;
  std::size_t slots;

 private:
  bool take(std::size_t bytes) {
    if (bytes > bytes_left_) return false;
    bytes_left_ -= bytes;
    return true;
  }
  std::size_t bytes_left_ = memo_byte_limit;
};

Matcher::Matcher(const DocumentStore& store, const MatchContext& context, std::optional<std::int64_t> plain_steps)
    : store_(store),
      context_(context),
      plain_steps_(plain_steps),
      plain_left_(plain_steps.value_or(static_cast<std::int64_t>(store.slot_count()) + plain_steps_before_memo)),
      memo_allowed_(plain_left_ >= 0) {
  if (plain_left_ == 0) start_memo();
}

Matcher::~Matcher() = default;

void Matcher::start_memo() { memo_ = std::make_unique<QueryMemo>(store_); }

namespace {
// Names compared length first, then first byte, before memcmp: most element names a
// type selector meets differ there, and the call is what costs in a loop over children.
inline bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() && (a.empty() || (a[0] == b[0] && std::memcmp(a.data(), b.data(), a.size()) == 0));
}
}  // namespace

bool Matcher::simple(std::uint32_t n, const SimpleSelector& s) {
  const NodeSlot& slot = store_.slot(n);
  if (slot.kind != NodeKind::Element) return s.shape == Shape::Compound && is_lone_scope(s) && is_scope(n);
  // The name alone answers the first shapes, without the view of the attributes.
  if (s.shape == Shape::Universal) return true;
  if (s.shape == Shape::Type) return same_name(store_.element_name_at(n), s.name);
  if (s.shape == Shape::TypeAndClass && !same_name(store_.element_name_at(n), s.name)) return false;
  if (s.shape == Shape::Compound && s.compound->tag && !same_name(store_.element_name_at(n), *s.compound->tag))
    return false;
  const ElementData& e = store_.element_at(n);
  switch (s.shape) {
    case Shape::Id: return has_id(e, s.name);
    case Shape::Class: return has_class(e, s.name);
    case Shape::TypeAndClass: return has_class(e, s.class_name);
    case Shape::Compound: return compound(n, e, *s.compound);
    case Shape::Universal:
    case Shape::Type: break;  // answered above
  }
  return false;
}

bool Matcher::chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, std::size_t base) {
  if (last == 0) return simple(n, steps[0].selector);
  if (!memo_) {
    bool gave_up = false;
    const bool matched = plain_chain(n, steps, last, gave_up);
    if (!gave_up) return matched;
  }
  return memo_chain(n, steps, last, base);
}

bool Matcher::any_complex(std::uint32_t n, const ParsedSelector& selector) {
  std::size_t base = 0;
  for (const ComplexSelector& c : selector.selectors) {
    if (chain(n, c, c.size() - 1, base)) return true;
    base += c.size();
  }
  return false;
}

// Backtracking over candidates, with the pruning of match_outcome.h.
bool Matcher::plain_chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, bool& gave_up) {
  if (!simple(n, steps[last].selector)) return false;
  if (last == 0) return true;
  // cand[i]: the candidate now tried for step i - 1 by the loop of step i.
  std::uint32_t local[16];
  std::vector<std::uint32_t> heap;
  std::uint32_t* cand = local;
  if (last >= std::size(local)) {
    heap.resize(last + 1);
    cand = heap.data();
  }
  auto combinator = [&](std::size_t i) { return *steps[i].combinator; };
  auto next = [&](std::uint32_t from, Combinator c) {
    return c == Combinator::Descendant || c == Combinator::Child ? store_.slot(from).parent : previous_element(from);
  };
  std::size_t i = last;
  cand[i] = next(n, combinator(i));
  for (;;) {
    const std::uint32_t c = cand[i];
    MatchOutcome outcome;
    if (c != no_slot) {
      if (simple(c, steps[i - 1].selector)) {
        if (i == 1) return true;
        --i;
        cand[i] = next(c, combinator(i));
        continue;
      }
      outcome = MatchOutcome::FailedHere;  // delivered to the loop of step i
    } else {
      const Combinator k = combinator(i);
      outcome = k == Combinator::NextSibling || k == Combinator::SubsequentSibling ? MatchOutcome::FailedForSiblings
                                                                                   : MatchOutcome::FailedForAncestors;
      if (++i > last) return false;  // the loop of step i ran dry; its caller gets the outcome
    }
    // Unwind every loop that ends with this outcome.
    for (;;) {
      const Combinator k = combinator(i);
      const bool ends = k == Combinator::Child || k == Combinator::NextSibling ||
                        outcome == MatchOutcome::FailedForAncestors ||
                        (k == Combinator::SubsequentSibling && outcome == MatchOutcome::FailedForSiblings);
      if (!ends) break;
      if (++i > last) return false;
    }
    // Only the ` ` and `~` loops repeat work across candidates; count their steps.
    spend(1);
    if (memo_) {
      gave_up = true;
      return false;
    }
    cand[i] = next(cand[i], combinator(i));
  }
}

// chain(x, j) = simple(x, j) and, by the combinator of step j, chain(parent, j - 1)
// for `>`, chain(previous element, j - 1) for `+`, and for ` ` / `~` the row
// R(j - 1) of the parent / previous element, where R(p, j) = chain(p, j) or
// R(next candidate after p, j). Each R(p, j) is filled in once, so every
// (node, step) is tested at most once per loop row. Loops nest by step, never
// on the same step, so the open loops form a stack of at most `last` frames.
bool Matcher::memo_chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last, std::size_t base) {
  auto up = [&](std::uint32_t from, Combinator c) {
    return c == Combinator::Descendant || c == Combinator::Child ? store_.slot(from).parent : previous_element(from);
  };
  auto known = [&](std::size_t step, std::uint32_t p) -> std::uint8_t {
    const std::uint8_t* row = memo_->chain_row(base + step);
    return row ? row[p] : 0;
  };
  const std::size_t floor = frames_.size();
  std::uint32_t node = n;
  std::size_t step = last;
  for (;;) {
    bool r;
    // chain(node, step), along `>` and `+` links, until it is known or needs a loop.
    for (;;) {
      if (!simple(node, steps[step].selector)) {
        r = false;
        break;
      }
      if (step == 0) {
        r = true;
        break;
      }
      const Combinator k = *steps[step].combinator;
      const std::uint32_t p = up(node, k);
      --step;
      if (p == no_slot) {
        r = false;
        break;
      }
      node = p;
      if (!loops(k)) continue;
      if (const std::uint8_t m = known(step, p)) {
        r = m == memo_true;
        break;
      }
      frames_.push_back({p, p, step});
    }
    // Hand r to the innermost open loop: on false it moves to its next
    // candidate, else it closes and fills its row from start to current.
    for (;;) {
      if (frames_.size() == floor) return r;
      Frame& f = frames_.back();
      const Combinator k = *steps[f.step + 1].combinator;
      if (!r) {
        const std::uint32_t next = up(f.current, k);
        if (next != no_slot) {
          if (const std::uint8_t m = known(f.step, next)) {
            r = m == memo_true;
          } else {
            f.current = next;
            node = next;
            step = f.step;
            break;
          }
        }
      }
      if (std::uint8_t* row = memo_->chain_row(base + f.step)) {
        const std::uint8_t value = r ? memo_true : memo_false;
        for (std::uint32_t x = f.start;; x = up(x, k)) {
          row[x] = value;
          if (x == f.current) break;
        }
      }
      frames_.pop_back();
    }
  }
}

// The preorder walk below `root`, calling found(slot) on each match until it
// returns true. Each node is visited once, so a list of several groups needs
// no set against repeats: the first group that matches decides.
template <typename Found>
void Matcher::scan(std::uint32_t root, const ParsedSelector& selector, Found&& found) {
  const std::vector<ComplexSelector>& list = selector.selectors;
  // Text, comments and the like can only match a chain ending in a lone ":scope".
  bool non_elements = false;
  for (const ComplexSelector& c : list) non_elements |= is_lone_scope(c.back().selector);
  const bool one = list.size() == 1;
  store_.walk_descendants(root, [&](std::uint32_t current) {
    ++scanned_;
    return (store_.slot(current).kind == NodeKind::Element || non_elements) &&
           (one ? chain(current, list[0], list[0].size() - 1) : any_complex(current, selector)) && found(current);
  });
}

void Matcher::collect(std::uint32_t root, const ParsedSelector& selector, std::vector<NodeId>& out) {
  scan(root, selector, [&](std::uint32_t n) {
    out.push_back(id_at(n));
    return false;
  });
}

std::optional<NodeId> Matcher::first(std::uint32_t root, const ParsedSelector& selector) {
  std::optional<NodeId> hit;
  scan(root, selector, [&](std::uint32_t n) {
    hit = id_at(n);
    return true;
  });
  return hit;
}

std::uint64_t Matcher::position(std::uint32_t n, const SimpleSelector* filter) {
  if (memo_) {
    if (QueryMemo::Numbers* t = memo_->numbers_for(filter)) {
      if (t->forward[n] == 0) {
        std::uint32_t count = 0;
        const std::uint32_t parent = store_.slot(n).parent;
        for (std::uint32_t c = store_.slot(parent).first_child; c != no_slot; c = store_.slot(c).next_sibling)
          if (store_.slot(c).kind == NodeKind::Element && (!filter || simple(c, *filter))) t->forward[c] = ++count;
        for (std::uint32_t c = store_.slot(parent).first_child; c != no_slot; c = store_.slot(c).next_sibling)
          if (t->forward[c] != 0) t->backward[c] = count - t->forward[c] + 1;
      }
      // Only a node that passes the filter is ever asked about; it has a number now.
      if (t->forward[n] != 0) return t->forward[n];
    }
  }
  std::uint64_t p = 1, walked = 0;
  for (std::uint32_t s = previous_element(n); s != no_slot; s = previous_element(s), ++walked)
    if (!filter || simple(s, *filter)) ++p;
  spend(walked);
  return p;
}

std::uint64_t Matcher::reverse_position(std::uint32_t n, const SimpleSelector* filter) {
  if (memo_) {
    if (QueryMemo::Numbers* t = memo_->numbers_for(filter)) {
      if (t->forward[n] == 0) (void)position(n, filter);
      if (t->backward[n] != 0) return t->backward[n];
    }
  }
  std::uint64_t p = 1, walked = 0;
  for (std::uint32_t s = next_element(n); s != no_slot; s = next_element(s), ++walked)
    if (!filter || simple(s, *filter)) ++p;
  spend(walked);
  return p;
}

namespace {

// Numbers the element children of `parent` among those of the same name.
void number_by_type(const DocumentStore& store, QueryMemo::Numbers& t, std::vector<std::uint32_t>& counts,
                    std::uint32_t parent) {
  const std::uint32_t first = store.slot(parent).first_child;
  for (std::uint32_t c = first; c != no_slot; c = store.slot(c).next_sibling)
    if (store.slot(c).kind == NodeKind::Element) t.forward[c] = ++counts[store.element_name_id_at(c)];
  for (std::uint32_t c = first; c != no_slot; c = store.slot(c).next_sibling)
    if (store.slot(c).kind == NodeKind::Element) t.backward[c] = counts[store.element_name_id_at(c)] - t.forward[c] + 1;
  for (std::uint32_t c = first; c != no_slot; c = store.slot(c).next_sibling)
    if (store.slot(c).kind == NodeKind::Element) counts[store.element_name_id_at(c)] = 0;
}

}  // namespace

std::uint64_t Matcher::type_position(std::uint32_t n) {
  if (memo_) {
    if (QueryMemo::Numbers* t = memo_->type_table()) {
      if (t->forward[n] == 0) number_by_type(store_, *t, memo_->type_counts, store_.slot(n).parent);
      return t->forward[n];
    }
  }
  const std::uint32_t name = store_.element_name_id_at(n);
  std::uint64_t p = 1, walked = 0;
  for (std::uint32_t s = previous_element(n); s != no_slot; s = previous_element(s), ++walked)
    if (store_.element_name_id_at(s) == name) ++p;
  spend(walked);
  return p;
}

std::uint64_t Matcher::type_reverse_position(std::uint32_t n) {
  if (memo_) {
    if (QueryMemo::Numbers* t = memo_->type_table()) {
      if (t->forward[n] == 0) number_by_type(store_, *t, memo_->type_counts, store_.slot(n).parent);
      return t->backward[n];
    }
  }
  const std::uint32_t name = store_.element_name_id_at(n);
  std::uint64_t p = 1, walked = 0;
  for (std::uint32_t s = next_element(n); s != no_slot; s = next_element(s), ++walked)
    if (store_.element_name_id_at(s) == name) ++p;
  spend(walked);
  return p;
}

bool Matcher::relative_has(std::uint32_t n, Combinator c, const SimpleSelector& s) {
  if (c == Combinator::NextSibling) {
    const std::uint32_t sib = next_element(n);
    return sib != no_slot && simple(sib, s);
  }
  std::uint8_t* row = memo_ ? memo_->sibling_row(&s) : nullptr;
  if (!row) {
    std::uint64_t walked = 0;
    bool found = false;
    for (std::uint32_t sib = next_element(n); sib != no_slot && !found; sib = next_element(sib), ++walked)
      found = simple(sib, s);
    spend(walked);
    return found;
  }
  // F(x) = x matches or F(next element after x); filled in for every sibling passed.
  const std::uint32_t first = next_element(n);
  std::uint32_t x = first;
  std::uint8_t value = memo_false;
  for (; x != no_slot; x = next_element(x)) {
    if (row[x] != 0) {
      value = row[x];
      break;
    }
    if (simple(x, s)) {
      value = memo_true;
      break;
    }
  }
  for (std::uint32_t y = first; y != x; y = next_element(y)) row[y] = value;
  if (x != no_slot) row[x] = value;
  return value == memo_true;
}

// Some descendant of n matches: a preorder walk of n's subtree that skips
// every subtree already known, marks each subtree it finishes as holding no
// match, and on a match marks the path up to n as holding one. So each node is
// walked once per query, however many elements ask.
bool Matcher::has_below(std::uint32_t n, HasMemo& h) {
  std::uint8_t* row = h.row.data();
  if (row[n] != 0) return row[n] == memo_true;
  const ParsedSelector& list = *h.key->has;
  bool found = false;
  store_.walk_descendants(
      n,
      [&](std::uint32_t current) {
        const NodeSlot& s = store_.slot(current);
        if ((s.kind == NodeKind::Element && h.inner->any_complex(current, list)) || row[current] == memo_true) {
          for (std::uint32_t p = s.parent;; p = store_.slot(p).parent) {
            row[p] = memo_true;
            if (p == n) break;
          }
          found = true;
          return Walk::Stop;
        }
        return row[current] == 0 ? Walk::Continue : Walk::SkipChildren;
      },
      [&](std::uint32_t done) { row[done] = memo_false; });
  if (found) return true;
  row[n] = memo_false;
  return false;
}

bool Matcher::compound(std::uint32_t n, const ElementData& e, const CompoundSelector& c) {
  if (c.tag && e.name != *c.tag) return false;
  if (c.id && !has_id(e, *c.id)) return false;
  for (const std::string& token : c.classes)
    if (!has_class(e, token)) return false;
  for (const AttributeSelector& a : c.attributes)
    if (!attribute(e, a)) return false;
  for (const PseudoClassSelector& p : c.pseudo_classes)
    if (!pseudo(n, e, p)) return false;
  for (const SimpleSelector& s : c.negations)
    if (simple(n, s)) return false;
  if (!c.alternatives.empty()) {
    for (const SimpleSelector& s : c.alternatives)
      if (simple(n, s)) return true;
    return false;
  }
  return true;
}

bool Matcher::pseudo(std::uint32_t n, const ElementData& e, const PseudoClassSelector& p) {
  const bool has_parent = store_.slot(n).parent != no_slot;
  switch (p.kind) {
    case PseudoKind::Checked: return e.attributes.contains_key("checked") || e.attributes.contains_key("selected");
    case PseudoKind::Disabled: return e.attributes.contains_key("disabled");
    case PseudoKind::FirstChild: return has_parent && previous_element(n) == no_slot;
    case PseudoKind::LastChild: return has_parent && next_element(n) == no_slot;
    case PseudoKind::OnlyChild: return has_parent && previous_element(n) == no_slot && next_element(n) == no_slot;
    case PseudoKind::FirstOfType: return has_parent && type_position(n) == 1;
    case PseudoKind::LastOfType: return has_parent && type_reverse_position(n) == 1;
    case PseudoKind::OnlyOfType: return has_parent && type_position(n) == 1 && type_reverse_position(n) == 1;
    case PseudoKind::NthChild:
    case PseudoKind::NthLastChild: {
      if (!has_parent) return false;
      const SimpleSelector* of = p.selector.get();
      if (of && !simple(n, *of)) return false;
      const std::uint64_t pos = p.kind == PseudoKind::NthChild ? position(n, of) : reverse_position(n, of);
      return nth_matches(p.nth, static_cast<std::int64_t>(pos));
    }
    case PseudoKind::NthOfType: return has_parent && nth_matches(p.nth, static_cast<std::int64_t>(type_position(n)));
    case PseudoKind::NthLastOfType:
      return has_parent && nth_matches(p.nth, static_cast<std::int64_t>(type_reverse_position(n)));
    case PseudoKind::Has: {
      if (memo_)
        if (HasMemo* h = memo_->has_row(p); !h->row.empty()) return has_below(n, *h);
      std::uint64_t work = 0;
      const bool found = has_descendant_matching(store_, id_at(n), *p.has, plain_steps_, &work);
      spend(work);  // a :has per element repeats the walks of the ones below it
      return found;
    }
    case PseudoKind::HasSibling: return relative_has(n, p.sibling_combinator, *p.selector);
    case PseudoKind::Root: return id_at(n) == store_.document_element();
    case PseudoKind::Scope: return is_scope(n);
  }
  return false;
}

// --- free functions -------------------------------------------------------------------

bool matches_simple_selector(const DocumentStore& store, NodeId node, const SimpleSelector& selector,
                             const MatchContext& context) {
  if (!store.is_valid(node)) return is_lone_scope(selector) && context.scope && *context.scope == node;
  return Matcher(store, context).simple(node.index, selector);
}

bool matches_selector_chain_at(const DocumentStore& store, NodeId node, const ComplexSelector& complex,
                               std::size_t step, const MatchContext& context) {
  if (step >= complex.size()) return false;
  // An invalid node has no links, so only a chain of one lone ":scope" can hold.
  if (!store.is_valid(node)) return step == 0 && matches_simple_selector(store, node, complex[0].selector, context);
  return Matcher(store, context).chain(node.index, complex, step);
}

bool matches_any_complex(const DocumentStore& store, NodeId node, const ParsedSelector& selector,
                         const MatchContext& context) {
  if (!store.is_valid(node)) {
    for (const ComplexSelector& complex : selector.selectors)
      if (complex.size() == 1 && matches_simple_selector(store, node, complex[0].selector, context)) return true;
    return false;
  }
  return Matcher(store, context).any_complex(node.index, selector);
}

void collect_descendants_matching(const DocumentStore& store, NodeId root, const ParsedSelector& selector,
                                  const MatchContext& context, Collect mode, std::vector<NodeId>& out,
                                  std::optional<std::int64_t> plain_steps) {
  if (!store.is_valid(root)) return;
  Matcher matcher(store, context, plain_steps);
  if (mode == Collect::All) return matcher.collect(root.index, selector, out);
  if (const std::optional<NodeId> hit = matcher.first(root.index, selector)) out.push_back(*hit);
}

bool element_has_attribute(const DocumentStore& store, NodeId node, std::string_view name) {
  const std::optional<ElementData> e = store.element_data(node);
  return e && e->attributes.contains_key(name);
}

SiblingPosition element_sibling_position_matching(const DocumentStore& store, NodeId node, const SimpleSelector* filter,
                                                  const MatchContext& context) {
  if (!store.is_valid(node) || store.slot(node).parent == no_slot) return {};
  Matcher m(store, context, -1);
  // Counting back from the node gives the count a walk from the first child gives.
  std::uint64_t p = store.is_element(node) && (!filter || m.simple(node.index, *filter)) ? 1 : 0;
  for (std::uint32_t s = m.previous_element(node.index); s != no_slot; s = m.previous_element(s))
    if (!filter || m.simple(s, *filter)) ++p;
  return {true, p};
}

SiblingPosition element_sibling_reverse_position_matching(const DocumentStore& store, NodeId node,
                                                          const SimpleSelector* filter, const MatchContext& context) {
  if (!store.is_valid(node) || store.slot(node).parent == no_slot) return {};
  Matcher m(store, context, -1);
  std::uint64_t p = store.is_element(node) && (!filter || m.simple(node.index, *filter)) ? 1 : 0;
  for (std::uint32_t s = m.next_element(node.index); s != no_slot; s = m.next_element(s))
    if (!filter || m.simple(s, *filter)) ++p;
  return {true, p};
}

SiblingPosition element_type_position(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return {};
  const MatchContext none;
  return {true, Matcher(store, none, -1).type_position(node.index)};
}

SiblingPosition element_type_reverse_position(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return {};
  const MatchContext none;
  return {true, Matcher(store, none, -1).type_reverse_position(node.index)};
}

bool is_last_element_child(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return false;
  const MatchContext none;
  return Matcher(store, none, -1).next_element(node.index) == no_slot;
}

bool is_last_element_of_type(const DocumentStore& store, NodeId node) {
  const SiblingPosition p = element_type_reverse_position(store, node);
  return p.found && p.position == 1;
}

bool matches_relative_has_selector(const DocumentStore& store, NodeId node, Combinator combinator,
                                   const SimpleSelector& selector, const MatchContext& context) {
  if (!store.is_element(node)) return false;
  return Matcher(store, context, -1).relative_has(node.index, combinator, selector);
}

}  // namespace nc
