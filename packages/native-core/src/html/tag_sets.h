// tag_sets.h: the tag groups of the tree construction rules as constexpr atom sets,
// defined once and composed (special elements, formatting elements, implied end tags,
// scope barriers, breakout tags of foreign content).
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "html/atoms.h"

namespace html {

class AtomSet {
 public:
  constexpr AtomSet() = default;
  constexpr AtomSet(std::initializer_list<Atom> atoms) {
    for (Atom a : atoms) words_[index(a) / 64] |= std::uint64_t{1} << (index(a) % 64);
  }
  [[nodiscard]] constexpr bool contains(Atom a) const noexcept {
    return (words_[index(a) / 64] >> (index(a) % 64)) & 1;
  }
  constexpr AtomSet operator|(const AtomSet& other) const noexcept {
    AtomSet r;
    for (std::size_t i = 0; i < words; ++i) r.words_[i] = words_[i] | other.words_[i];
    return r;
  }
  constexpr AtomSet operator-(const AtomSet& other) const noexcept {
    AtomSet r;
    for (std::size_t i = 0; i < words; ++i) r.words_[i] = words_[i] & ~other.words_[i];
    return r;
  }

 private:
  static constexpr std::size_t words = (atom_count + 63) / 64;
  static constexpr std::size_t index(Atom a) noexcept { return static_cast<std::size_t>(a); }
  std::array<std::uint64_t, words> words_{};
};

namespace tags {
using enum Atom;

// HTML elements of the "special" category (the MathML and SVG ones are checked apart).
inline constexpr AtomSet special = {
    Address,    Applet,   Area,   Article,  Aside,   Base,     Basefont, Bgsound,  Blockquote, Body,  Br,    Button,
    Caption,    Center,   Col,    Colgroup, Dd,      Details,  Dir,      Div,      Dl,         Dt,    Embed, Fieldset,
    Figcaption, Figure,   Footer, Form,     Frame,   Frameset, H1,       H2,       H3,         H4,    H5,    H6,
    Head,       Header,   Hgroup, Hr,       Html,    Iframe,   Img,      Input,    Keygen,     Li,    Link,  Listing,
    Main,       Marquee,  Menu,   Meta,     Nav,     Noembed,  Noframes, Noscript, Object,     Ol,    P,     Param,
    Plaintext,  Pre,      Script, Search,   Section, Select,   Source,   Style,    Summary,    Table, Tbody, Td,
    Template,   Textarea, Tfoot,  Th,       Thead,   Title,    Tr,       Track,    Ul,         Wbr,   Xmp};

inline constexpr AtomSet formatting = {A, B, Big, Code, Em, Font, I, Nobr, S, Small, Strike, Strong, Tt, U};

inline constexpr AtomSet implied_end = {Dd, Dt, Li, Optgroup, Option, P, Rb, Rp, Rt, Rtc};
inline constexpr AtomSet implied_end_thorough =
    implied_end | AtomSet{Caption, Colgroup, Tbody, Td, Tfoot, Th, Thead, Tr};

// HTML barriers of "has an element in scope"; MathML and SVG barriers are checked apart.
inline constexpr AtomSet default_scope = {Applet, Caption, Html, Table, Td, Th, Marquee, Object, Select, Template};
inline constexpr AtomSet list_item_scope_extra = {Ol, Ul};
inline constexpr AtomSet table_scope = {Html, Table, Template};

inline constexpr AtomSet mathml_text_integration_points = {Mi, Mo, Mn, Ms, Mtext};
inline constexpr AtomSet svg_html_integration_points = {Foreignobject, Desc, Title};

inline constexpr AtomSet headings = {H1, H2, H3, H4, H5, H6};

// Elements whose presence "reset the insertion mode appropriately" looks for.
inline constexpr AtomSet mode_anchors = {Td,       Th,    Tr,       Tbody, Thead, Tfoot,    Caption,
                                         Colgroup, Table, Template, Head,  Body,  Frameset, Html};

// Start tags that break out of foreign content (font only with color, face or size).
inline constexpr AtomSet foreign_breakout = {
    B,   Big,  Blockquote, Body,  Br,   Center, Code,   Dd,  Div, Dl,      Dt,   Em,   Embed, H1, H2,
    H3,  H4,   H5,         H6,    Head, Hr,     I,      Img, Li,  Listing, Menu, Meta, Nobr,  Ol, P,
    Pre, Ruby, S,          Small, Span, Strong, Strike, Sub, Sup, Table,   Tt,   U,    Ul,    Var};

// Elements allowed open at the end of the body without a parse error.
inline constexpr AtomSet closable_at_end = implied_end | AtomSet{Tbody, Td, Tfoot, Th, Thead, Tr, Body, Html};

}  // namespace tags
}  // namespace html
