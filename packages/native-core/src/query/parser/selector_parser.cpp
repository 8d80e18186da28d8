/*
 * Turns selector text into a ParsedSelector, or into a SelectorError. parse_selector_list splits
 * the text at top-level commas; each group becomes a chain of compounds joined by combinators, and
 * each compound is cut into a head (tag, id, classes, attributes) and the suffixes that start at
 * its first pseudo-class. The two halves are parsed apart and merged by apply_selector_suffixes.
 * Pseudo-class arguments call back into the same functions with depth + 1, and too_deep is asked
 * before each such call. Functions share no state and hand each other string views, so the text
 * must stay alive until the parse returns.
 */
#include "query/parser/selector_parser.h"

#include <string>

#include "node/result.h"
#include "query/parser/selector_tokens.h"

namespace nc::css {

namespace {

using Shape = SimpleSelector::Shape;
using PseudoKind = PseudoClassSelector::Kind;

// One helper serves every result type here, because std::unexpected converts to any std::expected
// with the same error type.
std::unexpected<SelectorError> fail(std::string_view quoted) {
  return std::unexpected(SelectorError::unsupported(quoted));
}

// Guard on the recursion into a pseudo-class argument.
bool too_deep(unsigned depth) { return depth + 1 > max_selector_nesting; }

// Steps are stored in source order, each with the combinator that joins it to the step before: "a
// > b c" gives a (none), b (Child), c (Descendant).
SelectorResult<ComplexSelector> parse_complex_selector(std::string_view group, unsigned depth) {
  ComplexSelector steps;
  // Stays empty until the first compound has been stored, so step 0 carries no combinator.
  std::optional<Combinator> pending;
  std::size_t pos = 0;
  for (;;) {
    skip_ascii_whitespace(group, pos);
    if (pos >= group.size()) break;
    // Scan one compound; combinators and whitespace inside brackets or
    // parentheses belong to it.
    const std::size_t start = pos;
    // A parenthesis inside brackets is not counted, so the "(" in [title="("] cannot hold the
    // compound open.
    long brackets = 0, parens = 0;
    for (; pos < group.size(); ++pos) {
      const char c = group[pos];
      // Tested before the counters change, and only at depth zero: the spaces and "+" in
      // ":nth-child(2n + 1)" stay in the compound.
      if (brackets == 0 && parens == 0 && (is_ascii_whitespace(c) || c == '+' || c == '>' || c == '~')) break;
      if (c == '[') {
        ++brackets;
      } else if (c == ']') {
        --brackets;
      } else if (brackets == 0) {
        if (c == '(') ++parens;
        else if (c == ')') --parens;
      }
      // A stray closer fails at once. An unclosed opener instead keeps the scan going to the end
      // of the group.
      if (brackets < 0 || parens < 0) return fail(group);
    }
    const std::string_view compound = trim(group.substr(start, pos - start));
    // Empty when a combinator stands where a compound should: at the start ("> a") or after
    // another one ("a > > b").
    if (compound.empty()) return fail(group);
    steps.push_back(SelectorStep{NC_TRY(parse_simple_selector(compound, depth)), pending});
    skip_ascii_whitespace(group, pos);
    if (pos >= group.size()) break;  // a trailing combinator is dropped: "a >" is "a"
    switch (group[pos]) {
      case '+':
        pending = Combinator::NextSibling;
        ++pos;
        break;
      case '>':
        pending = Combinator::Child;
        ++pos;
        break;
      case '~':
        pending = Combinator::SubsequentSibling;
        ++pos;
        break;
      // pos must not advance here: this character already belongs to the next compound, and
      // skipping it would read "ul li" as "ul" and "i".
      default: pending = Combinator::Descendant; break;  // whitespace was skipped before it
    }
  }
  return steps;
}

// The head of a compound in its general form: optional tag, then "#id",
// ".class" and "[...]" in any order.
SelectorResult<SimpleSelector> parse_general_compound(std::string_view head) {
  // The head is not empty here, so front() is valid: parse_head returns earlier for "" and "*".
  CompoundSelector compound;
  std::size_t pos = 0;
  // "*" leaves the tag unset, which puts no condition on the element name: "*.a.b" holds just the
  // two classes.
  if (head.front() == '*') {
    pos = 1;
  } else if (auto name = read_name(head, 0)) {
    // Tags are stored in lower case, while ids and classes keep the case they were written in.
    ascii_lowercase_in_place(name->first);
    compound.tag = std::move(name->first);
    pos = name->second;
  }
  while (pos < head.size()) {
    const char c = head[pos];
    if (c == '#' || c == '.') {
      auto name = read_name(head, pos + 1);
      if (!name) return fail(head);
      if (c == '#') {
        // The compound has room for one id, so "#a#b" is refused, whereas classes and attributes
        // may repeat.
        if (compound.id) return fail(head);
        compound.id = std::move(name->first);
      } else {
        compound.classes.push_back(std::move(name->first));
      }
      pos = name->second;
    } else if (c == '[') {
      const auto end = find_attribute_selector_end(head, pos + 1);
      if (!end) return fail(head);
      // The end is the index of the closing "]", and both brackets are cut off: in "a[href]" pos
      // is 1 and the end 6, so "href" is parsed and pos moves to 7.
      compound.attributes.push_back(NC_TRY(parse_attribute_selector(head.substr(pos + 1, *end - pos - 1), head)));
      pos = *end + 1;
    } else {
      // A bare name cannot follow another part, so "[x]b" ends here.
      return fail(head);
    }
  }
  if (!compound.tag && !compound.id && compound.classes.empty() && compound.attributes.empty()) return fail(head);
  SimpleSelector s;
  s.shape = Shape::Compound;
  s.compound = std::make_unique<CompoundSelector>(std::move(compound));
  return s;
}

// Picks the smallest shape that can hold the head: "#a" is Id, ".a" and "*.a" are Class, "div" is
// Type, "div.a" is TypeAndClass. Heads with more parts, such as "div#a" or ".a.b", go to
// parse_general_compound.
SelectorResult<SimpleSelector> parse_head(std::string_view head) {
  // Outside brackets: whitespace, "+", ">" and ":" cannot stand in a head.
  long brackets = 0;
  // Needed even though parse_complex_selector has split at combinators: arguments of :not, :is,
  // :where and "of" skip that function, so the space in ":not(a b)" is first refused here.
  for (std::size_t i = 0; i < head.size();) {
    const char c = head[i];
    if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (brackets == 0) {
      if (c == '\\') {
        // Steps over the backslash and the whole UTF-8 character after it, so the colon in "a\:b"
        // is not taken for a forbidden one. A backslash at the very end advances by one.
        i += 1 + (i + 1 < head.size() ? decode_utf8(head, i + 1).length : 0);
        continue;
      }
      if (c == '+' || c == '>' || c == ':') return fail(head);
      const DecodedChar d = decode_utf8(head, i);
      if (is_unicode_whitespace(d.code_point)) return fail(head);
      i += d.length;
      continue;
    }
    // Stepping by bytes is enough inside brackets, since "[" and "]" never occur within a
    // multi-byte UTF-8 sequence.
    ++i;
  }

  // An empty head comes from a compound that is all suffixes, such as ":checked"; it starts as
  // universal and the suffixes narrow it.
  if (head.empty() || head == "*") return SimpleSelector::universal();
  const std::string_view rest = head.substr(1);
  if (head.front() == '#' && rest.find_first_of("#.[") == std::string_view::npos)
    return SimpleSelector::with(Shape::Id, NC_TRY(parse_identifier(rest, head)));
  const std::size_t first_dot = head.find('.');
  const bool two_dots = first_dot != std::string_view::npos && head.find('.', first_dot + 1) != std::string_view::npos;
  // Must come before the dot cases below, which assume a single dot and neither "#" nor "[".
  if (head.find_first_of("#[") != std::string_view::npos || two_dots) return parse_general_compound(head);
  if (head.front() == '.') return SimpleSelector::with(Shape::Class, NC_TRY(parse_identifier(rest, head)));
  if (first_dot != std::string_view::npos) {
    const std::string_view type = head.substr(0, first_dot);
    std::string class_name = NC_TRY(parse_identifier(head.substr(first_dot + 1), head));
    // "*" adds no condition, so "*.a" gets the same shape as ".a".
    if (type == "*") return SimpleSelector::with(Shape::Class, std::move(class_name));
    // The type part is taken as written (no identifier check, no unescaping).
    std::string type_name(type);
    ascii_lowercase_in_place(type_name);
    return SimpleSelector::with(Shape::TypeAndClass, std::move(type_name), std::move(class_name));
  }
  std::string type_name = NC_TRY(parse_identifier(head, head));
  ascii_lowercase_in_place(type_name);
  return SimpleSelector::with(Shape::Type, std::move(type_name));
}

// Sets the kind alone; callers fill in nth, selector or has where that kind needs them.
PseudoClassSelector pseudo(PseudoKind kind) {
  PseudoClassSelector p;
  p.kind = kind;
  return p;
}

// Tells parse_suffixes how to read on after a prefix has matched. Plain needs nothing more than
// its kind; the others have brackets or a parenthesised argument still to parse.
enum class Entry : std::uint8_t {
  Not,
  Attribute,
  Is,
  Where,
  Has,
  NthChild,
  NthLastChild,
  NthOfType,
  NthLastOfType,
  Plain,
};
struct SuffixEntry {
  // Includes the opening parenthesis where there is one, so pos plus its length is the first
  // character of the argument.
  std::string_view prefix;
  Entry entry;
  PseudoKind kind;  // for Plain and the nth entries
};
// Compared in this order as exact, case-sensitive prefixes.
constexpr SuffixEntry suffix_entries[] = {
    {":not(", Entry::Not, PseudoKind::Scope},
    {"[", Entry::Attribute, PseudoKind::Scope},
    {":is(", Entry::Is, PseudoKind::Scope},
    {":where(", Entry::Where, PseudoKind::Scope},
    {":has(", Entry::Has, PseudoKind::Has},
    {":nth-child(", Entry::NthChild, PseudoKind::NthChild},
    {":nth-last-child(", Entry::NthLastChild, PseudoKind::NthLastChild},
    {":nth-of-type(", Entry::NthOfType, PseudoKind::NthOfType},
    {":nth-last-of-type(", Entry::NthLastOfType, PseudoKind::NthLastOfType},
    {":first-child", Entry::Plain, PseudoKind::FirstChild},
    {":last-child", Entry::Plain, PseudoKind::LastChild},
    {":only-child", Entry::Plain, PseudoKind::OnlyChild},
    {":first-of-type", Entry::Plain, PseudoKind::FirstOfType},
    {":last-of-type", Entry::Plain, PseudoKind::LastOfType},
    {":only-of-type", Entry::Plain, PseudoKind::OnlyOfType},
    {":checked", Entry::Plain, PseudoKind::Checked},
    {":disabled", Entry::Plain, PseudoKind::Disabled},
    {":root", Entry::Plain, PseudoKind::Root},
    {":scope", Entry::Plain, PseudoKind::Scope},
};

// Handles three forms. A leading "+" or "~" gives HasSibling with one simple selector; a leading
// ">" is rewritten relative to ":scope"; anything else is parsed as a full selector list.
SelectorResult<PseudoClassSelector> parse_has_argument(std::string_view argument, std::string_view compound,
                                                       unsigned depth) {
  if (argument.empty()) return fail(compound);
  if (too_deep(depth)) return fail(compound);
  const char first = argument.front();
  if (first == '+' || first == '~') {
    PseudoClassSelector p = pseudo(PseudoKind::HasSibling);
    p.sibling_combinator = first == '+' ? Combinator::NextSibling : Combinator::SubsequentSibling;
    // Takes one compound rather than a chain, so ":has(+ a b)" fails on the space.
    p.selector = std::make_unique<SimpleSelector>(NC_TRY(parse_simple_selector(trim(argument.substr(1)), depth + 1)));
    return p;
  }
  SelectorResult<ParsedSelector> inner = [&] {
    if (first != '>') return parse_selector_list(argument, depth + 1);
    std::string relative = ":scope ";  // "> x" means children of the tested element
    // "> img" becomes ":scope > img", two steps joined by Child. The groups are views into this
    // string, so the parse has to finish inside the lambda while it exists.
    relative += argument;
    return parse_selector_list(relative, depth + 1);
  }();
  // The inner error is replaced by one quoting the compound as written, without the inserted
  // ":scope".
  if (!inner) return fail(compound);
  PseudoClassSelector p = pseudo(PseudoKind::Has);
  p.has = std::make_unique<ParsedSelector>(std::move(*inner));
  return p;
}

// Each pass consumes one suffix and moves pos past it. Results are sorted by kind, so the order
// between, say, an attribute and a negation is not kept.
SelectorResult<SelectorSuffixes> parse_suffixes(std::string_view compound, std::size_t pos, unsigned depth) {
  SelectorSuffixes suffixes;
  while (pos < compound.size()) {
    const std::string_view rest = compound.substr(pos);
    const SuffixEntry* match = nullptr;
    // No prefix in the table begins another, so at most one can match. A new entry that extends an
    // existing one would have to stand before it.
    for (const SuffixEntry& e : suffix_entries) {
      if (rest.starts_with(e.prefix)) {
        match = &e;
        break;
      }
    }
    // Also catches leftovers: ":first-childx" matches ":first-child", and the remaining "x" then
    // fits no prefix.
    if (!match) return fail(compound);
    if (match->entry == Entry::Attribute) {
      const auto end = find_attribute_selector_end(compound, pos + 1);
      if (!end) return fail(compound);
      suffixes.attributes.push_back(
          NC_TRY(parse_attribute_selector(compound.substr(pos + 1, *end - pos - 1), compound)));
      pos = *end + 1;
      continue;
    }
    if (match->entry == Entry::Plain) {
      suffixes.pseudo_classes.push_back(pseudo(match->kind));
      pos += match->prefix.size();
      continue;
    }
    // For ":not(.a)" at pos 0 the prefix length is 5, the argument ".a" and next 8, just past the
    // parenthesis.
    const auto [argument, next] = NC_TRY(read_pseudo_function_argument(compound, pos, match->prefix.size()));
    pos = next;
    switch (match->entry) {
      case Entry::Not:
      case Entry::Is:
      case Entry::Where: {
        auto list = NC_TRY(parse_simple_selector_group(argument, compound, depth));
        // :is and :where are stored alike. Negations simply accumulate, so ":not(a, b)" and
        // ":not(a):not(b)" give the same list.
        auto& target = match->entry == Entry::Not ? suffixes.negations : suffixes.alternatives;
        for (SimpleSelector& s : list) target.push_back(std::move(s));
        break;
      }
      case Entry::Has: suffixes.pseudo_classes.push_back(NC_TRY(parse_has_argument(argument, compound, depth))); break;
      case Entry::NthChild:
      case Entry::NthLastChild: {
        NthArgument nth = NC_TRY(parse_nth_child_selector(argument, compound, depth));
        PseudoClassSelector p = pseudo(match->kind);
        p.nth = nth.pattern;
        // Stays null when the argument has no "of" part.
        p.selector = std::move(nth.of_selector);
        suffixes.pseudo_classes.push_back(std::move(p));
        break;
      }
      case Entry::NthOfType:
      case Entry::NthLastOfType: {
        PseudoClassSelector p = pseudo(match->kind);
        // The of-type forms accept no "of" selector, so the whole argument goes to the pattern
        // parser.
        p.nth = NC_TRY(parse_nth_child_pattern(argument, compound));
        suffixes.pseudo_classes.push_back(std::move(p));
        break;
      }
      // Not reached, as both were handled above with continue; listed so that the switch names
      // every Entry.
      case Entry::Attribute:
      case Entry::Plain: break;
    }
  }
  return suffixes;
}

}  // namespace

// Blank text gets its own error, apart from unsupported syntax. One bad group fails the whole
// list, and no partial result is returned.
SelectorResult<ParsedSelector> parse_selector_list(std::string_view text, unsigned depth) {
  const std::string_view list = trim(text);
  if (list.empty()) return std::unexpected(SelectorError::empty());
  const std::vector<std::string_view> groups = NC_TRY(split_selector_groups(list));
  ParsedSelector parsed;
  parsed.selectors.reserve(groups.size());
  for (std::string_view group : groups) parsed.selectors.push_back(NC_TRY(parse_complex_selector(group, depth)));
  return parsed;
}

// The groups are trimmed views into `text` and are valid only as long as it is.
SelectorResult<std::vector<std::string_view>> split_selector_groups(std::string_view text) {
  std::vector<std::string_view> groups;
  long parens = 0, brackets = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool at_end = i == text.size();
    // A made-up comma one past the end flushes the last group without a second copy of the code:
    // "a, b" pushes "a" at index 1 and "b" at index 4.
    const char c = at_end ? ',' : text[i];
    switch (c) {
      case '(': ++parens; break;
      case ')': --parens; break;
      case '[': ++brackets; break;
      case ']': --brackets; break;
      default: break;
    }
    if (parens < 0 || brackets < 0) return fail(text);
    // The end closes a group even with a parenthesis still open; "a:not(b" passes here and fails
    // in read_pseudo_function_argument.
    if (c == ',' && (at_end || (parens == 0 && brackets == 0))) {
      const std::string_view group = trim(text.substr(start, i - start));
      // Refuses "a,,b" and also "a,", whose last group is empty.
      if (group.empty()) return fail(text);
      groups.push_back(group);
      start = i + 1;
    }
  }
  return groups;
}

SelectorResult<SimpleSelector> parse_simple_selector(std::string_view compound, unsigned depth) {
  // The suffix starts at the first ":" outside brackets that no "\" escapes.
  std::size_t colon = std::string_view::npos;
  long brackets = 0;
  for (std::size_t i = 0; i < compound.size();) {
    const char c = compound[i];
    // Colons inside brackets are skipped, so in a[href="x:y"]:checked the suffix starts at
    // ":checked".
    if (c == '[') {
      ++brackets;
    } else if (c == ']') {
      --brackets;
    } else if (brackets == 0) {
      if (c == '\\') {
        i += 1 + (i + 1 < compound.size() ? decode_utf8(compound, i + 1).length : 0);
        continue;
      }
      if (c == ':') {
        colon = i;
        break;
      }
    }
    ++i;
  }
  const std::string_view head = trim(compound.substr(0, colon));
  SelectorSuffixes suffixes;
  // Suffixes are parsed before the head, so when both are bad the error reported is the one from
  // the suffixes.
  if (colon != std::string_view::npos) suffixes = NC_TRY(parse_suffixes(compound, colon, depth));
  SimpleSelector shape = NC_TRY(parse_head(head));
  return apply_selector_suffixes(std::move(shape), std::move(suffixes));
}

SelectorResult<std::pair<std::string_view, std::size_t>> read_pseudo_function_argument(std::string_view compound,
                                                                                       std::size_t pos,
                                                                                       std::size_t name_length) {
  const std::size_t start = pos + name_length;
  // Starts at 1 because the opening parenthesis is part of the name already skipped. In
  // ":not(:nth-child(2))" the count rises to 2 at index 15, drops back at 17, and the argument
  // ends at 18.
  std::size_t depth = 1;
  for (std::size_t i = start; i < compound.size(); ++i) {
    const char c = compound[i];
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 1) return std::pair{trim(compound.substr(start, i - start)), i + 1};
      --depth;
    }
  }
  return fail(compound);
}

SelectorResult<std::vector<SimpleSelector>> parse_simple_selector_group(std::string_view argument,
                                                                        std::string_view compound, unsigned depth) {
  if (argument.empty()) return fail(compound);
  const std::vector<std::string_view> groups = NC_TRY(split_selector_groups(argument));
  // Checked before any entry is parsed, since each one is parsed a level deeper than the
  // pseudo-class holding it.
  if (too_deep(depth)) return fail(compound);
  std::vector<SimpleSelector> list;
  list.reserve(groups.size());
  for (std::string_view group : groups) list.push_back(NC_TRY(parse_simple_selector(group, depth + 1)));
  return list;
}

SelectorResult<NthArgument> parse_nth_child_selector(std::string_view argument, std::string_view compound,
                                                     unsigned depth) {
  // "of" counts only with ASCII whitespace on both sides, in any case.
  std::string lowered(argument);
  // Lowercasing ASCII in place keeps the length, so an index found in `lowered` is valid in
  // `argument` too.
  ascii_lowercase_in_place(lowered);
  std::size_t of = std::string::npos;
  for (std::size_t p = lowered.find("of"); p != std::string::npos; p = lowered.find("of", p + 1)) {
    // The bounds tests guard the reads on either side. The whitespace rule keeps the "of" in a
    // class such as ".offer" from being taken as the keyword.
    if (p > 0 && is_ascii_whitespace(lowered[p - 1]) && p + 2 < lowered.size() && is_ascii_whitespace(lowered[p + 2])) {
      of = p;
      break;
    }
  }
  std::string_view pattern_text = argument;
  std::string_view selector_text;
  if (of != std::string::npos) {
    // "2n+1 of .a" has its keyword at index 5, giving the pattern "2n+1" and the selector ".a".
    // Both come from the original argument, so the class keeps its case.
    pattern_text = trim(argument.substr(0, of));
    selector_text = trim(argument.substr(of + 2));
  }
  NthArgument nth;
  nth.pattern = NC_TRY(parse_nth_child_pattern(pattern_text, compound));
  if (!selector_text.empty()) {
    if (too_deep(depth)) return fail(compound);
    auto of_selector = parse_simple_selector(selector_text, depth + 1);
    if (!of_selector) return fail(compound);
    nth.of_selector = std::make_unique<SimpleSelector>(std::move(*of_selector));
  }
  return nth;
}

SimpleSelector apply_selector_suffixes(SimpleSelector head, SelectorSuffixes suffixes) {
  // Without suffixes the head keeps its compact shape and no compound is allocated.
  if (suffixes.empty()) return head;
  SimpleSelector result;
  result.shape = Shape::Compound;
  // Moves the pointer alone, so head.shape and the names can still be read in the switch below.
  // "div.a:checked" ends up with tag "div", class "a" and one pseudo-class.
  result.compound = head.shape == Shape::Compound ? std::move(head.compound) : std::make_unique<CompoundSelector>();
  CompoundSelector& c = *result.compound;
  switch (head.shape) {
    case Shape::Universal: break;
    case Shape::Id: c.id = std::move(head.name); break;
    case Shape::Class: c.classes.push_back(std::move(head.name)); break;
    case Shape::Type: c.tag = std::move(head.name); break;
    case Shape::TypeAndClass:
      c.tag = std::move(head.name);
      c.classes.push_back(std::move(head.class_name));
      break;
    case Shape::Compound: break;  // already taken over
  }
  // Appends rather than assigns, because a Compound head may already hold attributes:
  // "a[x]:checked[y]" has [x] from the head and gains [y] here.
  for (auto& a : suffixes.attributes) c.attributes.push_back(std::move(a));
  for (auto& p : suffixes.pseudo_classes) c.pseudo_classes.push_back(std::move(p));
  for (auto& n : suffixes.negations) c.negations.push_back(std::move(n));
  for (auto& a : suffixes.alternatives) c.alternatives.push_back(std::move(a));
  return result;
}

}  // namespace nc::css
