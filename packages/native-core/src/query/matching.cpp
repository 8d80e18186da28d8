#include "query/matching.h"

#include <vector>

#include "query/match_outcome.h"
#include "query/queries.h"

namespace nc {

namespace {

using Shape = SimpleSelector::Shape;
using PseudoKind = PseudoClassSelector::Kind;

constexpr bool is_space(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// Everything below works on slot indices that came from the store's own links
// (or were validated on entry), so no id is checked twice.
class Matcher {
 public:
  Matcher(const DocumentStore& store, const MatchContext& context) : store_(store), context_(context) {}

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

  bool simple(std::uint32_t n, const SimpleSelector& s) const {
    const NodeSlot& slot = store_.slot(n);
    if (slot.kind != NodeKind::Element) return s.shape == Shape::Compound && is_lone_scope(s) && is_scope(n);
    const ElementData& e = store_.element_at(n);
    switch (s.shape) {
      case Shape::Universal: return true;
      case Shape::Id: return has_id(e, s.name);
      case Shape::Class: return has_class(e, s.name);
      case Shape::Type: return e.name == s.name;
      case Shape::TypeAndClass: return e.name == s.name && has_class(e, s.class_name);
      case Shape::Compound: return compound(n, e, *s.compound);
    }
    return false;
  }

  // Steps 0..last of `steps` with node n at `last`; see match_outcome.h for the pruning.
  bool chain(std::uint32_t n, const ComplexSelector& steps, std::size_t last) const {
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
      cand[i] = next(cand[i], combinator(i));
    }
  }

  static bool has_id(const ElementData& e, std::string_view id) {
    const std::optional<std::string_view> v = e.attributes.get("id");
    return v && *v == id;
  }
  static bool has_class(const ElementData& e, std::string_view token) {
    const std::optional<std::string_view> v = e.attributes.get("class");
    return v && has_whitespace_token(*v, token);
  }

  std::uint64_t position(std::uint32_t n, const SimpleSelector* filter) const {
    std::uint64_t p = 1;
    for (std::uint32_t s = previous_element(n); s != no_slot; s = previous_element(s))
      if (!filter || simple(s, *filter)) ++p;
    return p;
  }
  std::uint64_t reverse_position(std::uint32_t n, const SimpleSelector* filter) const {
    std::uint64_t p = 1;
    for (std::uint32_t s = next_element(n); s != no_slot; s = next_element(s))
      if (!filter || simple(s, *filter)) ++p;
    return p;
  }
  std::uint64_t type_position(std::uint32_t n) const {
    const std::uint32_t name = store_.element_name_id_at(n);
    std::uint64_t p = 1;
    for (std::uint32_t s = previous_element(n); s != no_slot; s = previous_element(s))
      if (store_.element_name_id_at(s) == name) ++p;
    return p;
  }
  std::uint64_t type_reverse_position(std::uint32_t n) const {
    const std::uint32_t name = store_.element_name_id_at(n);
    std::uint64_t p = 1;
    for (std::uint32_t s = next_element(n); s != no_slot; s = next_element(s))
      if (store_.element_name_id_at(s) == name) ++p;
    return p;
  }

  void collect(std::uint32_t root, const ParsedSelector& selector, Collect mode, std::vector<NodeId>& out) const {
    const std::vector<ComplexSelector>& list = selector.selectors;
    // Text, comments and the like can only match a chain ending in a lone ":scope".
    bool non_elements = false;
    for (const ComplexSelector& c : list) non_elements |= is_lone_scope(c.back().selector);
    std::vector<bool> appended;  // the set guarding a list of several groups
    auto test = [&](std::uint32_t n) {
      if (list.size() == 1) return chain(n, list[0], list[0].size() - 1);
      for (const ComplexSelector& c : list) {
        if (!chain(n, c, c.size() - 1)) continue;
        if (appended.empty()) appended.resize(store_.slot_count());
        if (appended[n]) return false;
        appended[n] = true;
        return true;
      }
      return false;
    };
    std::uint32_t current = store_.slot(root).first_child;
    while (current != no_slot) {
      const NodeSlot& s = store_.slot(current);
      if ((s.kind == NodeKind::Element || non_elements) && test(current)) {
        out.push_back(id_at(current));
        if (mode == Collect::First) return;
      }
      if (s.first_child != no_slot) {
        current = s.first_child;
        continue;
      }
      while (current != root && store_.slot(current).next_sibling == no_slot) current = store_.slot(current).parent;
      if (current == root) break;
      current = store_.slot(current).next_sibling;
    }
  }

  bool relative_has(std::uint32_t n, Combinator c, const SimpleSelector& s) const {
    for (std::uint32_t sib = next_element(n); sib != no_slot; sib = next_element(sib)) {
      if (simple(sib, s)) return true;
      if (c == Combinator::NextSibling) return false;
    }
    return false;
  }

 private:
  bool compound(std::uint32_t n, const ElementData& e, const CompoundSelector& c) const {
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

  static bool attribute(const ElementData& e, const AttributeSelector& a) {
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
        for (std::size_t i = 0; i < v.size();) {
          while (i < v.size() && is_space(v[i])) ++i;
          std::size_t j = i;
          while (j < v.size() && !is_space(v[j])) ++j;
          if (j > i && dash(v.substr(i, j - i))) return true;
          i = j;
        }
        return false;
      }
      case Kind::Prefix: return v.starts_with(want);
      case Kind::Suffix: return v.ends_with(want);
      case Kind::Substring: return v.find(want) != std::string_view::npos;
      default: return false;
    }
  }

  bool pseudo(std::uint32_t n, const ElementData& e, const PseudoClassSelector& p) const {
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
      case PseudoKind::NthOfType:
        return has_parent && nth_matches(p.nth, static_cast<std::int64_t>(type_position(n)));
      case PseudoKind::NthLastOfType:
        return has_parent && nth_matches(p.nth, static_cast<std::int64_t>(type_reverse_position(n)));
      case PseudoKind::Has: return has_descendant_matching(store_, id_at(n), *p.has);
      case PseudoKind::HasSibling: return relative_has(n, p.sibling_combinator, *p.selector);
      case PseudoKind::Root: return id_at(n) == store_.document_element();
      case PseudoKind::Scope: return is_scope(n);
    }
    return false;
  }

  const DocumentStore& store_;
  const MatchContext& context_;
};

}  // namespace

bool has_whitespace_token(std::string_view value, std::string_view token) {
  if (token.empty() || value.size() < token.size()) return false;
  for (const char c : token)
    if (is_space(c)) return false;  // tokens never hold whitespace (".a\20 b", "[t~='a b']")
  for (std::size_t at = value.find(token); at != std::string_view::npos; at = value.find(token, at + 1)) {
    const std::size_t end = at + token.size();
    if ((at == 0 || is_space(value[at - 1])) && (end == value.size() || is_space(value[end]))) return true;
  }
  return false;
}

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
  for (const ComplexSelector& complex : selector.selectors)
    if (matches_selector_chain_at(store, node, complex, complex.size() - 1, context)) return true;
  return false;
}

void collect_descendants_matching(const DocumentStore& store, NodeId root, const ParsedSelector& selector,
                                  const MatchContext& context, Collect mode, std::vector<NodeId>& out) {
  if (!store.is_valid(root)) return;
  Matcher(store, context).collect(root.index, selector, mode, out);
}

bool element_has_attribute(const DocumentStore& store, NodeId node, std::string_view name) {
  const std::optional<ElementData> e = store.element_data(node);
  return e && e->attributes.contains_key(name);
}

SiblingPosition element_sibling_position_matching(const DocumentStore& store, NodeId node,
                                                  const SimpleSelector* filter, const MatchContext& context) {
  if (!store.is_valid(node) || store.slot(node).parent == no_slot) return {};
  const Matcher m(store, context);
  // Counting back from the node gives the count a walk from the first child gives.
  std::uint64_t p = store.is_element(node) && (!filter || m.simple(node.index, *filter)) ? 1 : 0;
  for (std::uint32_t s = m.previous_element(node.index); s != no_slot; s = m.previous_element(s))
    if (!filter || m.simple(s, *filter)) ++p;
  return {true, p};
}

SiblingPosition element_sibling_reverse_position_matching(const DocumentStore& store, NodeId node,
                                                          const SimpleSelector* filter, const MatchContext& context) {
  if (!store.is_valid(node) || store.slot(node).parent == no_slot) return {};
  const Matcher m(store, context);
  std::uint64_t p = store.is_element(node) && (!filter || m.simple(node.index, *filter)) ? 1 : 0;
  for (std::uint32_t s = m.next_element(node.index); s != no_slot; s = m.next_element(s))
    if (!filter || m.simple(s, *filter)) ++p;
  return {true, p};
}

SiblingPosition element_type_position(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return {};
  const MatchContext none;
  return {true, Matcher(store, none).type_position(node.index)};
}

SiblingPosition element_type_reverse_position(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return {};
  const MatchContext none;
  return {true, Matcher(store, none).type_reverse_position(node.index)};
}

bool is_last_element_child(const DocumentStore& store, NodeId node) {
  if (!store.is_element(node) || store.slot(node).parent == no_slot) return false;
  const MatchContext none;
  return Matcher(store, none).next_element(node.index) == no_slot;
}

bool is_last_element_of_type(const DocumentStore& store, NodeId node) {
  const SiblingPosition p = element_type_reverse_position(store, node);
  return p.found && p.position == 1;
}

bool matches_relative_has_selector(const DocumentStore& store, NodeId node, Combinator combinator,
                                   const SimpleSelector& selector, const MatchContext& context) {
  if (!store.is_element(node)) return false;
  return Matcher(store, context).relative_has(node.index, combinator, selector);
}

}  // namespace nc
