// Selector parsing: the shape each text parses into, or its exact error message.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "query/parser/selector_parser.h"
#include "query/parser/selector_tokens.h"
#include "query/selector_error.h"

namespace nc {
namespace {

// Turns parsed selectors into compact text and compares that text, or the error message, with
// expected strings, so one string comparison checks a whole tree. Text goes through parse() into
// css::parse_selector_list, and the result through the describe overloads, which call each other
// down through steps, compounds, :not() arguments and :has() lists. The later tests call the token
// helpers directly, for results the table cannot show, such as end positions and null selectors.
// The last two tests nest selectors around the depth limit and feed very long or ill-formed text.
// The overloads declared up front are called above their definitions.
std::string describe(const ParsedSelector& list);
std::string describe(const SimpleSelector& s);
// Lets describe_list print plain strings, such as class names, through the same call as structured
// items. It has to be declared before that template: argument-dependent lookup for std::string
// searches namespace std, so an overload declared later in this namespace would not be found.
std::string describe(const std::string& s) { return s; }

// The spaces belong to the text, so steps can be joined without further separators. A descendant
// combinator prints as ">>" and stays visible: "div p" becomes "Type(div) >> Type(p)".
const char* combinator_text(Combinator c) {
  switch (c) {
    case Combinator::Descendant: return " >> ";
    case Combinator::Child: return " > ";
    case Combinator::NextSibling: return " + ";
    case Combinator::SubsequentSibling: return " ~ ";
  }
  return "?";
}

std::string describe(const AttributeSelector& a) {
  // Indexed by the numeric value of the kind, so the names must keep the enumerators' order. A
  // kind added in the middle shifts the labels after it, and one added at the end without a name
  // here reads past the array.
  static const char* names[] = {"Exists", "Equals", "Includes", "DashMatch", "Prefix", "Suffix", "Substring"};
  std::string out = names[static_cast<int>(a.kind)];
  out += "(" + a.name;
  // The equals sign depends on the kind and not on the value being non-empty, so an empty value
  // still shows: "a=''" prints Equals(a=), distinct from Exists(a).
  if (a.kind != AttributeSelector::Kind::Exists) out += "=" + a.value;
  return out + ")";
}

std::string describe(const PseudoClassSelector& p) {
  using K = PseudoClassSelector::Kind;
  // This table depends on enumerator order too. NthLastOfType stands before NthOfType here, while
  // the switch below lists them the other way round, which is harmless there because case labels
  // have no order.
  static const char* names[] = {"Checked",   "Disabled",   "FirstChild", "FirstOfType",  "Has",           "HasSibling",
                                "LastChild", "LastOfType", "NthChild",   "NthLastChild", "NthLastOfType", "NthOfType",
                                "OnlyChild", "OnlyOfType", "Root",       "Scope"};
  std::string out = names[static_cast<int>(p.kind)];
  switch (p.kind) {
    // The list pointer is dereferenced unchecked, so a Has without a list would crash the test.
    // The whole-list overload is used, which is why commas and combinators can appear inside the
    // parentheses.
    case K::Has: return out + "(" + describe(*p.has) + ")";
    case K::HasSibling:
      // A sibling test carries one simple selector and its combinator instead of a list. ":has(+
      // .x)" prints HasSibling(+ Class(x)), and ":has(+)" has the universal selector filled in,
      // giving HasSibling(+ *).
      return out + "(" + (p.sibling_combinator == Combinator::NextSibling ? "+ " : "~ ") + describe(*p.selector) + ")";
    case K::NthChild:
    case K::NthLastChild:
    case K::NthOfType:
    case K::NthLastOfType:
      // Prints the pattern as the pair a,b of an+b: "odd" shows as (2,1) and "-n+3" as (-1,3). The
      // parenthesis stays open so that an "of" part can follow.
      out += "(" + std::to_string(p.nth.a) + "," + std::to_string(p.nth.b);
      // A null selector means that no "of" part was given, so the pointer is tested here, unlike
      // in the two cases above.
      if (p.selector) out += " of " + describe(*p.selector);
      return out + ")";
    // The remaining kinds take no argument, so the name says everything.
    default: return out;
  }
}

// An empty list gives an empty string, so a compound shows just the parts it has. Otherwise the
// text starts with its own space, as in " classes=[a b]", and items are separated by one space.
template <typename T>
std::string describe_list(const char* label, const std::vector<T>& items) {
  if (items.empty()) return "";
  std::string out = std::string(" ") + label + "=[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? " " : "") + describe(items[i]);
  return out + "]";
}

// The shape decides which fields are read. The compound pointer is followed for Compound alone, so
// the compact shapes need not set it.
std::string describe(const SimpleSelector& s) {
  using Shape = SimpleSelector::Shape;
  switch (s.shape) {
    case Shape::Universal: return "*";
    case Shape::Id: return "Id(" + s.name + ")";
    case Shape::Class: return "Class(" + s.name + ")";
    case Shape::Type: return "Type(" + s.name + ")";
    case Shape::TypeAndClass: return "TypeAndClass(" + s.name + "," + s.class_name + ")";
    case Shape::Compound: {
      // Parts print in a fixed order and not in source order, so "#main.wide" and ".wide#main"
      // share one expected text. Within each list the stored order is kept, which lets the table
      // check that too.
      const CompoundSelector& c = *s.compound;
      std::string out = "Compound{";
      // Tag and id are tested for presence, not for content: "*#a" prints no tag at all, which
      // shows that the star leaves no trace in a compound.
      if (c.tag) out += " tag=" + *c.tag;
      if (c.id) out += " id=" + *c.id;
      out += describe_list("classes", c.classes);
      out += describe_list("attrs", c.attributes);
      out += describe_list("pseudo", c.pseudo_classes);
      out += describe_list("not", c.negations);
      out += describe_list("is", c.alternatives);
      return out + " }";
    }
  }
  return "?";
}

std::string describe(const ParsedSelector& list) {
  std::string out;
  for (std::size_t g = 0; g < list.selectors.size(); ++g) {
    // The comma is printed with a space on both sides, so "a, b" becomes "Type(a) , Type(b)" and
    // the border between two selectors cannot be mistaken for the comma inside
    // TypeAndClass(p,note).
    if (g) out += " , ";
    for (const SelectorStep& step : list.selectors[g]) {
      // A combinator is stored with the step to its right, so it is printed before that step. The
      // first step of "ul > li" has none; the first step of ":has(> img)" is an added Scope
      // compound, and the child combinator sits on img.
      if (step.combinator) out += combinator_text(*step.combinator);
      out += describe(step.selector);
    }
  }
  return out;
}

// Success and failure both become one string, so a row needs a single expected column. The "error:
// " prefix keeps a message from being taken for a description.
std::string parse(std::string_view text) {
  auto parsed = css::parse_selector_list(text);
  if (!parsed) return "error: " + to_message(parsed.error());
  return describe(*parsed);
}

// One row of a table: input and expected text. The views are made from string literals, whose
// length is taken up to the first NUL, so a row cannot hold a NUL byte. AttributeConditions reuses
// the type with the text between the brackets as its input.
struct Case {
  std::string_view text;
  std::string_view expected;
};

// clang-format off
const Case shape_cases[] = {
  // compact shapes and the general compound
  {"div", "Type(div)"},
  {"DIV", "Type(div)"},
  {"*", "*"},
  {".a", "Class(a)"},
  {"#a", "Id(a)"},
  {"p.note", "TypeAndClass(p,note)"},
  {"P.Note", "TypeAndClass(p,Note)"},
  {"*.note", "Class(note)"},
  {"p.a.b", "Compound{ tag=p classes=[a b] }"},
  {"div#main", "Compound{ tag=div id=main }"},
  {"#main.wide", "Compound{ id=main classes=[wide] }"},
  {".wide#main", "Compound{ id=main classes=[wide] }"},
  {"*#a", "Compound{ id=a }"},
  {"a[href]", "Compound{ tag=a attrs=[Exists(href)] }"},
  {"[a][b=c]", "Compound{ attrs=[Exists(a) Equals(b=c)] }"},
  {"1.x", "TypeAndClass(1,x)"},                 // the type part of "type.class" is not checked
  {"A\\42.x", "TypeAndClass(a\\42,x)"},         // ... nor unescaped
  {"-1a", "Type(-1a)"},
  {"_", "Type(_)"},
  {"\xc3\xa9l\xc3\xa9ment", "Type(\xc3\xa9l\xc3\xa9ment)"},
  {"#\\000031", "Id(1)"},
  {"#\\31 23", "error: unsupported selector `23`"},
  {"#1", "error: unsupported selector `#1`"},
  {".1", "error: unsupported selector `.1`"},
  {"#", "error: unsupported selector `#`"},
  {"#a#b", "error: unsupported selector `#a#b`"},
  {"div#a#b", "error: unsupported selector `div#a#b`"},
  {"a..b", "error: unsupported selector `a..b`"},
  {"a\\", "error: unsupported selector `a\\`"},
  {"a!b", "error: unsupported selector `a!b`"},
  {"a~b.c", "Type(a) ~ TypeAndClass(b,c)"},
  {":not(a~b)", "error: unsupported selector `a~b`"},      // "~" passes the head check, fails as a name
  {":not(a~b.c)", "Compound{ not=[TypeAndClass(a~b,c)] }"},
  {":not(a#b~c)", "error: unsupported selector `a#b~c`"},
  {"\\:x", "Type(:x)"},                          // an escaped colon is no pseudo-class
  {"a\xc2\xa0" "b", "error: unsupported selector `a\xc2\xa0" "b`"},  // no-break space inside a head
  {"a\\ b", "error: unsupported selector `a\\`"},            // the space ends the compound
  {":not(a\\ b)", "Compound{ not=[Type(a b)] }"},            // an escaped space is part of the name

  // lists and combinators
  {"", "error: selector cannot be empty"},
  {"   ", "error: selector cannot be empty"},
  {"\xe3\x80\x80\t", "error: selector cannot be empty"},
  {" div ", "Type(div)"},
  {"a, b", "Type(a) , Type(b)"},
  {"a,", "error: unsupported selector `a,`"},
  {",a", "error: unsupported selector `,a`"},
  {"a,,b", "error: unsupported selector `a,,b`"},
  {" a , , b ", "error: unsupported selector `a , , b`"},
  {"a)", "error: unsupported selector `a)`"},
  {"a]", "error: unsupported selector `a]`"},
  {"a(", "error: unsupported selector `a(`"},
  {"ul > li + li", "Type(ul) > Type(li) + Type(li)"},
  {"ul>li+li~p", "Type(ul) > Type(li) + Type(li) ~ Type(p)"},
  {"div p", "Type(div) >> Type(p)"},
  {"div \t\n p", "Type(div) >> Type(p)"},
  {"a >", "Type(a)"},
  {"a ~ ", "Type(a)"},
  {"> a", "error: unsupported selector `> a`"},
  {"a > > b", "error: unsupported selector `a > > b`"},
  {"a, > b", "error: unsupported selector `> b`"},
  {"a ++ b", "error: unsupported selector `a ++ b`"},
  {"a[x=\"1 > 2\"] b", "Compound{ tag=a attrs=[Equals(x=1 > 2)] } >> Type(b)"},
  {"a:not(b > c)", "error: unsupported selector `b > c`"},
  {"a:not(a>b)", "error: unsupported selector `a>b`"},
  {"[a=(] b", "Compound{ attrs=[Equals(a=()] } >> Type(b)"},  // no paren counting inside brackets
  {"a\xc2\xa0>b", "Type(a) > Type(b)"},  // the compound is trimmed of Unicode whitespace

  // suffixes
  {":first-child", "Compound{ pseudo=[FirstChild] }"},
  {"div p:first-child", "Type(div) >> Compound{ tag=p pseudo=[FirstChild] }"},
  {"a:hover", "error: unsupported selector `a:hover`"},
  {"a::before", "error: unsupported selector `a::before`"},
  {"a:CHECKED", "error: unsupported selector `a:CHECKED`"},
  {"a:checked2", "error: unsupported selector `a:checked2`"},
  {"a:first-child:last-child", "Compound{ tag=a pseudo=[FirstChild LastChild] }"},
  {"li:first-child.active", "error: unsupported selector `li:first-child.active`"},
  {"li:first-child#x", "error: unsupported selector `li:first-child#x`"},
  {"li.active:first-child", "Compound{ tag=li classes=[active] pseudo=[FirstChild] }"},
  {"a:first-child[x]", "Compound{ tag=a attrs=[Exists(x)] pseudo=[FirstChild] }"},
  {"[x]:root[y]", "Compound{ attrs=[Exists(x) Exists(y)] pseudo=[Root] }"},
  {"input:checked:disabled", "Compound{ tag=input pseudo=[Checked Disabled] }"},
  {":root", "Compound{ pseudo=[Root] }"},
  {":scope", "Compound{ pseudo=[Scope] }"},
  {":only-child:only-of-type:first-of-type:last-of-type",
   "Compound{ pseudo=[OnlyChild OnlyOfType FirstOfType LastOfType] }"},
  {"#1:hover", "error: unsupported selector `#1:hover`"},   // the suffix is read before the head
  {"#1:root", "error: unsupported selector `#1`"},
  {"a:first-child[", "error: unsupported selector `a:first-child[`"},
  {"a:first-child[]", "error: unsupported selector `a:first-child[]`"},
  {"a[]", "error: unsupported selector `a[]`"},
  {"a[x", "error: unsupported selector `a[x`"},
  {"[x=':']", "Compound{ attrs=[Equals(x=:)] }"},

  // :not( :is( :where(
  {"a:not(.b, .c)", "Compound{ tag=a not=[Class(b) Class(c)] }"},
  {"a:is(.x):where(.y)", "Compound{ tag=a is=[Class(x) Class(y)] }"},
  {"a:is(.x):is(.y)", "Compound{ tag=a is=[Class(x) Class(y)] }"},
  {":not(:not(p))", "Compound{ not=[Compound{ not=[Type(p)] }] }"},
  {"a:not(.x .y)", "error: unsupported selector `.x .y`"},
  {"a:not()", "error: unsupported selector `a:not()`"},
  {"a:is(  )", "error: unsupported selector `a:is(  )`"},
  {"a:not(.b", "error: unsupported selector `a:not(.b`"},
  {"a:not(.b,)", "error: unsupported selector `.b,`"},
  {"a:not(.b]) ", "error: unsupported selector `a:not(.b])`"},  // the group scan sees the stray "]" first
  {"a:not(,)", "error: unsupported selector `,`"},
  {"a:not(#1)", "error: unsupported selector `#1`"},
  {"a:is(:hover)", "error: unsupported selector `:hover`"},
  {"a:not([x=')'])", "error: unsupported selector `a:not([x=')'])`"},

  // :has(
  {":has(> img)", "Compound{ pseudo=[Has(Compound{ pseudo=[Scope] } > Type(img))] }"},
  {"a:has(img, .x b)", "Compound{ tag=a pseudo=[Has(Type(img) , Class(x) >> Type(b))] }"},
  {":has(+ .x)", "Compound{ pseudo=[HasSibling(+ Class(x))] }"},
  {":has(~.x)", "Compound{ pseudo=[HasSibling(~ Class(x))] }"},
  {":has(+)", "Compound{ pseudo=[HasSibling(+ *)] }"},
  {":has()", "error: unsupported selector `:has()`"},
  {"a:has(a b, > c)", "error: unsupported selector `a:has(a b, > c)`"},
  {"a:has(:hover)", "error: unsupported selector `a:has(:hover)`"},
  {"a:has(+ :hover)", "error: unsupported selector `:hover`"},
  {"a:has(+ b c)", "error: unsupported selector `b c`"},
  {"a:has(> >)", "error: unsupported selector `a:has(> >)`"},

  // nth
  {":nth-child(2n+1 of .item)", "Compound{ pseudo=[NthChild(2,1 of Class(item))] }"},
  {":nth-child(odd OF li.x)", "Compound{ pseudo=[NthChild(2,1 of TypeAndClass(li,x))] }"},
  {":nth-last-child(-n+3)", "Compound{ pseudo=[NthLastChild(-1,3)] }"},
  {":nth-child(2n+1of .item)", "error: unsupported selector `:nth-child(2n+1of .item)`"},
  {":nth-child(2n of a b)", "error: unsupported selector `:nth-child(2n of a b)`"},
  {":nth-child(2n of #1)", "error: unsupported selector `:nth-child(2n of #1)`"},
  {":nth-child(2n of )", "error: unsupported selector `:nth-child(2n of )`"},
  {":nth-of-type(2 of p)", "error: unsupported selector `:nth-of-type(2 of p)`"},
  {":nth-of-type(2n + 1)", "Compound{ pseudo=[NthOfType(2,1)] }"},
  {":nth-last-of-type(EVEN)", "Compound{ pseudo=[NthLastOfType(2,0)] }"},
  {":nth-child(1 0)", "Compound{ pseudo=[NthChild(0,10)] }"},
  {":nth-child(n-2147483648)", "Compound{ pseudo=[NthChild(1,-2147483648)] }"},
  {":nth-child(2147483648)", "error: unsupported selector `:nth-child(2147483648)`"},
  {":nth-child()", "error: unsupported selector `:nth-child()`"},
  {":nth-child(2", "error: unsupported selector `:nth-child(2`"},
};
// clang-format on

TEST(SelectorParser, ShapesAndErrors) {
  // EXPECT lets the remaining rows run after a failure. The rows also fix which text an error
  // quotes: "a > > b" is quoted whole, while "a, > b" quotes just "> b" and "a:not(#1)" just the
  // argument "#1".
  for (const Case& c : shape_cases) EXPECT_EQ(parse(c.text), c.expected) << "selector: " << c.text;
}

// The two functions differ on bad input: parse_identifier returns an error holding its second
// argument, here "q", while unescape_identifier has no error result and yields some text for each
// input below.
TEST(SelectorTokens, Escapes) {
  using css::parse_identifier;
  using css::unescape_identifier;
  // The escape 31 is the character "1", and the space after it ends the escape and is dropped,
  // which leaves "123". In the table "#\31 23" fails instead, because there the space has already
  // ended the compound.
  EXPECT_EQ(parse_identifier("\\31 23", "q").value(), "123");
  EXPECT_EQ(parse_identifier("\\31", "q").value(), "1");
  // A backslash with nothing after it is an error here, whereas unescape_identifier further down
  // drops it and returns "a".
  EXPECT_EQ(parse_identifier("a\\", "q").error(), SelectorError::unsupported("q"));
  EXPECT_EQ(parse_identifier("", "q").error(), SelectorError::unsupported("q"));
  // D800 is a surrogate and no character by itself, so it becomes U+FFFD, the bytes EF BF BD. The
  // "x" is not a hex digit, so it ends the escape and stays.
  EXPECT_EQ(unescape_identifier("\\D800x"), "\xEF\xBF\xBDx");
  // One past the last code point, U+10FFFF, and replaced in the same way.
  EXPECT_EQ(unescape_identifier("\\110000"), "\xEF\xBF\xBD");
  // The expected string is built by count, because the literal "\0" would convert to an empty
  // std::string.
  EXPECT_EQ(unescape_identifier("\\0"), std::string(1, '\0'));
  // The escape takes 01F600, which is U+1F600, and leaves the 7. The expected literal is split
  // because "\x807" would be read as one hex escape.
  EXPECT_EQ(unescape_identifier("\\01F6007"),
            "\xF0\x9F\x98\x80"
            "7");  // six digits at most
  EXPECT_EQ(unescape_identifier("\\1234567"),
            "\xEF\xBF\xBD"
            "7");  // 0x123456 is beyond U+10FFFF
  EXPECT_EQ(unescape_identifier("a\\"), "a");
  EXPECT_EQ(unescape_identifier("\\\n"), "\n");
  // The character after the backslash is two bytes long, and both must survive.
  EXPECT_EQ(unescape_identifier("\\\xc3\xa9"), "\xc3\xa9");
  // 41 is "A". The first tab goes with the escape, and the second is ordinary text.
  EXPECT_EQ(unescape_identifier("\\41\t\tb"), "A\tb");  // one whitespace belongs to the escape
}

// Checks the raw spelling without unescaping it, so an escape such as "\31" is valid although the
// digit it stands for could not begin a name.
TEST(SelectorTokens, Identifiers) {
  // A digit after a leading hyphen passes, while "1a" below is refused. The lone byte FF is not
  // valid UTF-8 but counts as a non-ASCII name character.
  for (std::string_view ok : {"-1a", "--x", "_", "\xc3\xa9t\xc3\xa9", "\\31", "a-b_c9", "\xff"})
    EXPECT_TRUE(css::is_valid_identifier(ok)) << ok;
  for (std::string_view bad : {"1a", "a.b", "a~b", "a b", "a\\", "\\"})
    EXPECT_FALSE(css::is_valid_identifier(bad)) << bad;
}

// read_name returns the unescaped name together with the index in the source where it stopped, so
// a caller can go on from there.
TEST(SelectorTokens, ReadName) {
  auto name = css::read_name("div.x", 0);
  // ASSERT and not EXPECT, because the result is dereferenced on the next lines.
  ASSERT_TRUE(name);
  EXPECT_EQ(name->first, "div");
  EXPECT_EQ(name->second, 3u);
  // No name starts at this position, which gives an empty result and not an empty name.
  EXPECT_FALSE(css::read_name(".x", 0));
  // An unfinished escape fails the whole read instead of returning the "a" before it.
  EXPECT_FALSE(css::read_name("a\\", 0));
  // The index counts source bytes: "a\.b" takes four, though the name has three characters, so
  // reading would go on at the second dot.
  name = css::read_name("a\\.b.c", 0);  // the escape is skipped whole
  ASSERT_TRUE(name);
  EXPECT_EQ(name->first, "a.b");
  EXPECT_EQ(name->second, 4u);
}

// The search starts just behind the opening bracket and returns the index of the closing one, or
// nothing if the selector is not closed.
TEST(SelectorTokens, AttributeEnd) {
  // The bracket at index 5 is inside quotes and is passed over; the one at 8 closes.
  EXPECT_EQ(css::find_attribute_selector_end("[a='x]y']b", 1), 8u);
  // The backslash at index 3 takes the bracket at 4 with it, so the one at 5 closes.
  EXPECT_EQ(css::find_attribute_selector_end("[a=\\]]", 1), 5u);
  // The quote is never closed, so the bracket behind it counts as part of the value.
  EXPECT_FALSE(css::find_attribute_selector_end("[a='x]", 1));
  EXPECT_FALSE(css::find_attribute_selector_end("[a\\", 1));
  EXPECT_FALSE(css::find_attribute_selector_end("[a\\]", 1));
}

// Takes the text between the brackets. The fixed "Q" stands where the whole selector would be
// quoted, so each failure gives the same message.
std::string attribute(std::string_view inner) {
  auto a = css::parse_attribute_selector(inner, "Q");
  if (!a) return "error: " + to_message(a.error());
  return describe(*a);
}

TEST(SelectorTokens, AttributeConditions) {
  // The flags "i" and "S" are accepted after a quoted value but do not show in the description.
  // One outer pair of quotes is removed, so 'x'y' gives x'y. In "a=x^=y" the operator is "^="
  // although a plain "=" comes earlier, so the name is "a=x" and the value "y".
  const Case cases[] = {
      {" data-x ", "Exists(data-x)"},
      {"data-x", "Exists(data-x)"},
      {"DATA-X", "Exists(data-x)"},
      {"d\\41 ta", "Exists(data)"},
      {"1a", "Exists(1a)"},
      {"a='b' i", "Equals(a=b)"},
      {"a='b' S", "Equals(a=b)"},
      {"a='b'", "Equals(a=b)"},
      {"a=\"b\"", "Equals(a=b)"},
      {"a='b' x", "error: unsupported selector `Q`"},
      {"a='b' ii", "error: unsupported selector `Q`"},
      {"a='b", "error: unsupported selector `Q`"},
      {"a=", "error: unsupported selector `Q`"},
      {"=b", "error: unsupported selector `Q`"},
      {"", "error: unsupported selector `Q`"},
      {" ", "error: unsupported selector `Q`"},
      {"a=''", "Equals(a=)"},
      {"a=1", "Equals(a=1)"},
      {"a=b c", "Equals(a=b c)"},
      {"a='x'y'", "Equals(a=x'y)"},
      {"a=x^=y", "Prefix(a=x=y)"},
      {"a$=x^=y", "Prefix(a$=x=y)"},
      {"a~=b", "Includes(a=b)"},
      {"a|=b", "DashMatch(a=b)"},
      {"a^=b", "Prefix(a=b)"},
      {"a$=b", "Suffix(a=b)"},
      {"a*=b", "Substring(a=b)"},
      {"a='\\41'", "Equals(a=A)"},
      {"title~=a b", "Includes(title=a b)"},
  };
  // The input is added to the failure message because the error itself says just "Q".
  for (const Case& c : cases) EXPECT_EQ(attribute(c.text), c.expected) << "inner: " << c.text;
}

TEST(SelectorTokens, NthPatterns) {
  struct Nth {
    // The fields a and b are those of an+b: without an "n" a is 0, and a bare "n" or "-n" makes it
    // 1 or -1.
    std::string_view text;
    int a, b;
  };
  // Leading zeros do not count towards overflow, so a long run of them before a 7 is still 7.
  // -2147483648 fits an int just with its sign, so the digits cannot be checked against the
  // positive limit before the sign is applied.
  const Nth ok[] = {{"odd", 2, 1},
                    {" EVEN ", 2, 0},
                    {"n", 1, 0},
                    {"-n+3", -1, 3},
                    {"+n", 1, 0},
                    {"2n - 1", 2, -1},
                    {"5", 0, 5},
                    {"-2", 0, -2},
                    {"2n1", 2, 1},
                    {"-2147483648", 0, INT32_MIN},
                    {"+5", 0, 5},
                    {"0n+0", 0, 0},
                    {"000000000000000000007", 0, 7},
                    {"-N-2147483647", -1, -2147483647}};
  for (const Nth& c : ok) {
    auto p = css::parse_nth_child_pattern(c.text, "Q");
    ASSERT_TRUE(p) << c.text;
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(*p, (NthPattern{c.a, c.b})) << c.text;
  }
  // 2147483648 is one more than an int holds. The twenty nines exceed 64 bits as well, so a parser
  // that summed digits unchecked could wrap round to an accepted value.
  for (std::string_view bad : {"n+", "2n+-1", "nn", "3x", "2147483648", "", "+", "-", "2n+", "99999999999999999999"})
    EXPECT_EQ(css::parse_nth_child_pattern(bad, "Q").error(), SelectorError::unsupported("Q")) << bad;
}

// Here the pattern and the "of" part are parsed together. The table refuses ":nth-child(2n of )"
// as a selector, while this helper, given the text with its trailing space, accepts it.
TEST(SelectorParser, NthOfSelectorText) {
  auto nth = css::parse_nth_child_selector("2n of ", "C");  // an empty "of" part counts as none
  ASSERT_TRUE(nth);
  EXPECT_EQ(nth->pattern, (NthPattern{2, 0}));
  EXPECT_EQ(nth->of_selector, nullptr);
  // The keyword matches in either case. The same variable is assigned again, so the checks below
  // must not rely on the first result.
  nth = css::parse_nth_child_selector("2n+1 OF .item", "C");
  ASSERT_TRUE(nth);
  ASSERT_NE(nth->of_selector, nullptr);
  EXPECT_EQ(describe(*nth->of_selector), "Class(item)");
}

TEST(SelectorTokens, Trim) {
  // The bytes are a no-break space in front, then a line separator and an ideographic space at the
  // end, so trimming has to remove whole two- and three-byte sequences from both sides.
  EXPECT_EQ(css::trim("\xc2\xa0 a \xe2\x80\xa8\xe3\x80\x80"), "a");
  // The literal is split because "a" is a hex digit and would be taken into the escape before it.
  EXPECT_EQ(css::trim("\x0b"
                      "a\x0b"),
            "a");                                          // vertical tab is Unicode whitespace
  // Trimming stops at the last byte, so the complete no-break space before it stays as well.
  EXPECT_EQ(css::trim("a\xc2\xa0\xa0"), "a\xc2\xa0\xa0");  // a stray continuation byte is not
  // These two bytes begin a three-byte space but do not complete it, so they are kept.
  EXPECT_EQ(css::trim("a\xe2\x80"), "a\xe2\x80");
}

TEST(SelectorParser, NestingGuard) {
  // Builds the opening text repeated, an "a", and one closing parenthesis for each opening one.
  // ":nth-child(1 of :not(" has two per level and so gets two back.
  auto nest = [](std::string_view open, unsigned levels) {
    std::string text;
    for (unsigned i = 0; i < levels; ++i) text += open;
    text += "a";
    for (unsigned i = 0; i < levels; ++i)
      for (char c : open)
        if (c == '(') text += ")";
    return text;
  };
  for (std::string_view open : {":not(", ":is(", ":where(", ":has(", ":nth-child(1 of :not("}) {
    // The nth-child form is the one text longer than seven characters, and it goes two selectors
    // deep per repetition, so half as many repetitions reach the limit.
    const std::string deepest_allowed = nest(open, css::max_selector_nesting / (open.size() > 7 ? 2 : 1));
    EXPECT_TRUE(css::parse_selector_list(deepest_allowed)) << open;
    // One repetition too many for the single forms. The nth-child form is not halved here and goes
    // far past the limit.
    const std::string too_deep = nest(open, css::max_selector_nesting + 1);
    auto result = css::parse_selector_list(too_deep);
    ASSERT_FALSE(result) << open;
    // Excess depth is reported with the same kind as unsupported syntax, so callers cannot tell
    // the two apart by kind.
    EXPECT_EQ(result.error().kind, SelectorError::Kind::Unsupported);
  }
  // The innermost compound that would go deeper is quoted.
  EXPECT_EQ(parse(nest(":not(", css::max_selector_nesting + 1)), "error: unsupported selector `:not(a)`");
}

TEST(SelectorParser, HostileInputFailsCleanly) {
  // Grows in steps of five bytes until it reaches 1,048,576, so it ends at 1,048,580 bytes, which
  // is 209,716 openings.
  const std::string megabyte_of_not = [] {
    std::string s;
    while (s.size() < (1u << 20)) s += ":not(";
    return s;
  }();
  std::string closed = megabyte_of_not;
  // The size is an exact multiple of five, so this adds one closing parenthesis per opening and
  // the text is balanced, with an empty innermost argument.
  closed.append(megabyte_of_not.size() / 5, ')');
  std::string invalid_utf8 = "a\xff\xfe.b\xc0[x='\xed\xa0\x80']";
  // The long runs of one character would exhaust the stack if the parser recursed once per
  // character. The short ones end in the middle of an escape, where a careless look at the next
  // byte would leave the text.
  for (const std::string& text : {megabyte_of_not, closed, std::string(1 << 20, '('), std::string(1 << 20, '['),
                                  std::string("a\\"), std::string("[a=\\"), std::string("a:not(\\"), invalid_utf8,
                                  std::string(1 << 20, '\\'), std::string(1 << 20, ','), std::string(1 << 20, ' ')}) {
    auto result = css::parse_selector_list(text);
    if (result) continue;  // some of these parse; the point is that none crash
    EXPECT_FALSE(to_message(result.error()).empty());
  }
  // The loop accepts either outcome, so the refusal of these two is checked separately. Balancing
  // the parentheses must not make the deep text acceptable.
  EXPECT_FALSE(css::parse_selector_list(megabyte_of_not));
  EXPECT_FALSE(css::parse_selector_list(closed));
  // A megabyte of spaces is reported as empty and is not quoted back in the message.
  EXPECT_EQ(parse(std::string(1 << 20, ' ')), "error: selector cannot be empty");
  EXPECT_EQ(parse("a\xff\xfe.b\xc0"), "TypeAndClass(a\xff\xfe,b\xc0)");  // ill-formed bytes count as non-ASCII
}

}  // namespace
}  // namespace nc
