// selector.h: the parsed form of a CSS selector list.
// Plain values built once by the parser and never changed afterwards: a parsed
// selector names no node of any document, so one parse serves every later query
// with the same text. Every value owns its texts and nested values outright.
//
// Shape of a list: ParsedSelector -> complex selectors (one per comma group) ->
// SelectorStep (leftmost compound first; every step after the first carries the
// combinator that links it to the step before) -> SimpleSelector (one compound).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace nc {

enum class Combinator : std::uint8_t { Descendant, Child, NextSibling, SubsequentSibling };

struct AttributeSelector {
  enum class Kind : std::uint8_t { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };
  Kind kind = Kind::Exists;
  std::string name;   // escapes decoded, ASCII-lowercased
  std::string value;  // escapes decoded, case kept; empty for Exists
};

// a·n + b for n = 0, 1, 2, ...; evaluated in 64 bits so no pair of 32-bit
// values can overflow.
struct NthPattern {
  std::int32_t a = 0;
  std::int32_t b = 0;
  friend bool operator==(NthPattern, NthPattern) = default;
};

struct SimpleSelector;
struct ParsedSelector;

struct PseudoClassSelector {
  enum class Kind : std::uint8_t {
    Checked,
    Disabled,
    FirstChild,
    FirstOfType,
    Has,
    HasSibling,
    LastChild,
    LastOfType,
    NthChild,
    NthLastChild,
    NthLastOfType,
    NthOfType,
    OnlyChild,
    OnlyOfType,
    Root,
    Scope,
  };
  Kind kind = Kind::Scope;
  NthPattern nth{};                                         // the four Nth kinds
  Combinator sibling_combinator = Combinator::NextSibling;  // HasSibling: NextSibling or SubsequentSibling
  // HasSibling: the sibling's compound. NthChild / NthLastChild: the optional
  // `of_selector` (null when absent).
  std::unique_ptr<SimpleSelector> selector;
  std::unique_ptr<ParsedSelector> has;  // Has: the inner list
};

// The general compound; every field must hold.
struct CompoundSelector {
  std::optional<std::string> tag;  // ASCII-lowercased
  std::optional<std::string> id;
  std::vector<std::string> classes;
  std::vector<AttributeSelector> attributes;
  std::vector<PseudoClassSelector> pseudo_classes;  // evaluated in order
  std::vector<SimpleSelector> negations;            // all :not( arguments; none may match
  std::vector<SimpleSelector> alternatives;         // all :is( / :where( arguments; one must match when non-empty
};

// One compound. The compact shapes stand for compounds with a single
// condition so that matching and the index fast paths can treat them directly.
struct SimpleSelector {
  enum class Shape : std::uint8_t { Universal, Id, Class, Type, TypeAndClass, Compound };
  Shape shape = Shape::Universal;
  std::string name;        // Id: the id; Class: the class; Type, TypeAndClass: the type (lowercased)
  std::string class_name;  // TypeAndClass: the class
  // Compound only; kept out of line so the frequent compact shapes stay small.
  std::unique_ptr<CompoundSelector> compound;

  // Defined below ParsedSelector: building and dropping a SimpleSelector needs the whole
  // model complete, and clang (unlike g++) insists on that where the body stands.
  static SimpleSelector universal();
  static SimpleSelector with(Shape shape, std::string name, std::string class_name = {});
};

// ":scope" and nothing else: the one compound that also matches non-elements.
inline bool is_lone_scope(const SimpleSelector& s) {
  if (s.shape != SimpleSelector::Shape::Compound) return false;
  const CompoundSelector& c = *s.compound;
  return !c.tag && !c.id && c.classes.empty() && c.attributes.empty() && c.negations.empty() &&
         c.alternatives.empty() && c.pseudo_classes.size() == 1 &&
         c.pseudo_classes[0].kind == PseudoClassSelector::Kind::Scope;
}

struct SelectorStep {
  SimpleSelector selector;
  std::optional<Combinator> combinator;  // absent on the first step only
};

using ComplexSelector = std::vector<SelectorStep>;

// A selector list: at least one complex selector, each of at least one step.
struct ParsedSelector {
  std::vector<ComplexSelector> selectors;
};

inline SimpleSelector SimpleSelector::universal() { return {}; }
inline SimpleSelector SimpleSelector::with(Shape shape, std::string name, std::string class_name) {
  SimpleSelector s;
  s.shape = shape;
  s.name = std::move(name);
  s.class_name = std::move(class_name);
  return s;
}

}  // namespace nc
