// foreign_content.h: the name tables of the tree builder's foreign content rules.
// SVG element and attribute names regain their camel case, MathML's definitionurl becomes
// definitionURL, and the xlink:, xml: and xmlns attributes move into their namespaces.
// Every lookup takes the lowercase name the tokenizer produced.
#pragma once

#include <string_view>

#include "html/qualified_name.h"

namespace html {

// "adjust SVG tag name": the camel-case local name, or the name itself.
[[nodiscard]] std::string_view adjust_svg_tag_name(std::string_view lowercase) noexcept;

// "adjust SVG attributes": the camel-case attribute name, or the name itself.
[[nodiscard]] std::string_view adjust_svg_attribute_name(std::string_view lowercase) noexcept;

// "adjust MathML attributes": definitionurl -> definitionURL, others unchanged.
[[nodiscard]] std::string_view adjust_mathml_attribute_name(std::string_view lowercase) noexcept;

// "adjust foreign attributes": for xlink:*, xml:*, xmlns and xmlns:xlink, the namespaced
// name (prefix, local name, namespace); false for every other name.
struct ForeignAttributeName {
  std::string_view prefix;
  std::string_view local;
  Namespace ns = Namespace::None;
};
[[nodiscard]] bool adjust_foreign_attribute(std::string_view lowercase, ForeignAttributeName& out) noexcept;

}  // namespace html
