// qualified_name.h: namespaces and qualified names as the tree builder reports them.
// An element or attribute name is a namespace, a local name (its atom and its text) and an
// optional prefix. Local names come out as the DOM spells them: adjusted SVG names keep their
// case ("foreignObject", "viewBox"), MathML's "definitionURL" too; the atom is the one of the
// lowercase token name, so "foreignObject" carries Atom::Foreignobject.
#pragma once

#include <cstdint>
#include <string_view>

#include "html/atoms.h"

namespace html {

enum class Namespace : std::uint8_t { Html, Svg, MathMl, XLink, Xml, Xmlns, None };

// The namespace URL, as the DOM names it; empty for None.
[[nodiscard]] constexpr std::string_view namespace_url(Namespace ns) noexcept {
  switch (ns) {
    case Namespace::Html: return "http://www.w3.org/1999/xhtml";
    case Namespace::Svg: return "http://www.w3.org/2000/svg";
    case Namespace::MathMl: return "http://www.w3.org/1998/Math/MathML";
    case Namespace::XLink: return "http://www.w3.org/1999/xlink";
    case Namespace::Xml: return "http://www.w3.org/XML/1998/namespace";
    case Namespace::Xmlns: return "http://www.w3.org/2000/xmlns/";
    case Namespace::None: return {};
  }
  return {};
}

struct QualifiedName {
  Namespace ns = Namespace::Html;
  Atom atom = Atom::Unknown;  // of the lowercase name; Unknown for names outside the table
  std::string_view local;     // the local name, in its adjusted case
  std::string_view prefix;    // empty when there is none ("xlink" in xlink:href)

  [[nodiscard]] bool is(Namespace n, Atom a) const noexcept { return ns == n && atom == a; }
  [[nodiscard]] bool is_html(Atom a) const noexcept { return is(Namespace::Html, a); }
  friend bool operator==(const QualifiedName& a, const QualifiedName& b) noexcept {
    return a.ns == b.ns && a.local == b.local && a.prefix == b.prefix;
  }
};

// An attribute as a sink receives it: name and value text. Attribute texts are valid for
// the length of the call that passes them; a sink that keeps them copies them.
struct Attribute {
  QualifiedName name{Namespace::None, Atom::Unknown, {}, {}};
  std::string_view value;
};

}  // namespace html
