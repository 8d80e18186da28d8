// selector_parser.h: CSS selector text to ParsedSelector.
// A scan-based parser: the text is cut at commas, then at combinators, and each
// compound is split into a head (type, id, classes, attribute conditions) and a
// suffix (pseudo-classes and further attribute conditions). Whatever falls
// outside the grammar fails with Unsupported, quoting the piece where the
// failure was found. Arguments of :not( :is( :where( :has( and "of" recurse;
// beyond max_selector_nesting levels a text fails instead of deepening the stack.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "query/selector.h"
#include "query/selector_error.h"

namespace nc::css {

// Nested pseudo-class arguments accepted; one more fails with Unsupported
// quoting the compound whose argument would go deeper.
inline constexpr unsigned max_selector_nesting = 64;

// What follows the head of a compound; merged into the head's shape.
struct SelectorSuffixes {
  std::vector<AttributeSelector> attributes;
  std::vector<PseudoClassSelector> pseudo_classes;
  std::vector<SimpleSelector> negations;
  std::vector<SimpleSelector> alternatives;

  [[nodiscard]] bool empty() const {
    return attributes.empty() && pseudo_classes.empty() && negations.empty() && alternatives.empty();
  }
};

struct NthArgument {
  NthPattern pattern;
  std::unique_ptr<SimpleSelector> of_selector;  // null without "of"
};

// `depth` counts the pseudo-class arguments around the text (0 at the top).
[[nodiscard]] SelectorResult<ParsedSelector> parse_selector_list(std::string_view text, unsigned depth = 0);
// `text` is trimmed; each group comes back trimmed and non-empty.
[[nodiscard]] SelectorResult<std::vector<std::string_view>> split_selector_groups(std::string_view text);
[[nodiscard]] SelectorResult<SimpleSelector> parse_simple_selector(std::string_view compound, unsigned depth = 0);
// The trimmed argument of the pseudo-class at `pos` whose name (with "(") is
// `name_length` long, and the position after its ")".
[[nodiscard]] SelectorResult<std::pair<std::string_view, std::size_t>> read_pseudo_function_argument(
    std::string_view compound, std::size_t pos, std::size_t name_length);
[[nodiscard]] SelectorResult<std::vector<SimpleSelector>> parse_simple_selector_group(std::string_view argument,
                                                                                      std::string_view compound,
                                                                                      unsigned depth = 0);
[[nodiscard]] SelectorResult<NthArgument> parse_nth_child_selector(std::string_view argument, std::string_view compound,
                                                                   unsigned depth = 0);
SimpleSelector apply_selector_suffixes(SimpleSelector head, SelectorSuffixes suffixes);

}  // namespace nc::css
