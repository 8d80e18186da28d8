// Tokenizer behaviour the html5lib data does not reach: the interface the tree builder
// drives (state switches, last start tag, CDATA by namespace, error callback), input
// preprocessing, the generated tables, and hostile inputs that must stay linear.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "html/atoms.h"
#include "html/named_references.h"
#include "html/tokenizer.h"

namespace {

using html::Atom;
using html::ParseError;
using html::Token;
using html::Tokenizer;
using html::TokenKind;
using State = html::Tokenizer::State;

// Compact printed form of a token stream, adjacent character tokens merged.
std::string describe(Tokenizer& tokenizer) {
  // Adjacent character tokens are gathered in `text` and written as one T(...), so expected
  // strings do not depend on where the tokenizer splits text. Attributes print unquoted as
  // name=value, so one without a value prints as "b=".
  std::string out, text;
  auto flush = [&] {
    if (!text.empty()) out += "T(" + text + ")";
    text.clear();
  };
  // The cap turns a tokenizer that never ends into a readable mismatch. It also binds the megabyte
  // inputs below: 1,048,576 ampersands given as one token each would pass 1,000,000 and fail.
  for (std::size_t guard = 0; guard < 1000000; ++guard) {
    const Token& t = tokenizer.next();
    if (t.kind == TokenKind::Character) {
      text += t.data;
      continue;
    }
    flush();
    switch (t.kind) {
      case TokenKind::StartTag:
        out += "<" + std::string(t.name);
        for (const auto& a : t.attributes) out += " " + std::string(a.name) + "=" + std::string(a.value);
        out += t.self_closing ? "/>" : ">";
        break;
      case TokenKind::EndTag: out += "</" + std::string(t.name) + ">"; break;
      case TokenKind::Comment: out += "C(" + std::string(t.data) + ")"; break;
      case TokenKind::Doctype: out += "D(" + std::string(t.name) + ")"; break;
      case TokenKind::EndOfFile: return out;
      case TokenKind::Character: break;
    }
  }
  return out + "(no end of file)";
}

// The state is set before the first token is read. An empty last_start_tag leaves the tokenizer as
// if no start tag had been seen.
std::string tokens(std::string_view input, State state = State::Data, std::string_view last_start_tag = {}) {
  Tokenizer tokenizer(input);
  tokenizer.switch_to(state);
  if (!last_start_tag.empty()) tokenizer.set_last_start_tag(last_start_tag);
  return describe(tokenizer);
}

std::vector<ParseError> errors_of(std::string_view input) {
  std::vector<ParseError> errors;
  Tokenizer::Options options;
  // The lambda captures nothing, so the vector travels through error_context. It is declared
  // before the tokenizer and so outlives it.
  options.on_error = [](void* context, ParseError e) { static_cast<std::vector<ParseError>*>(context)->push_back(e); };
  options.error_context = &errors;
  Tokenizer tokenizer(input, options);
  while (tokenizer.next().kind != TokenKind::EndOfFile) {
  }
  return errors;
}

// ---- generated tables --------------------------------------------------------------

TEST(HtmlAtoms, EveryNameRoundTrips) {
  // Atom 0 is left out of the round trip. Looking each name up again also proves that no two atoms
  // share a name.
  for (std::size_t i = 1; i < html::atom_count; ++i) {
    const auto atom = static_cast<Atom>(i);
    const std::string_view name = html::atom_name(atom);
    ASSERT_FALSE(name.empty()) << i;
    EXPECT_EQ(html::lookup_atom(name), atom) << name;
  }
}

// The lookup is exact and case-sensitive: "foreignobject" is known while "foreignObject" is not,
// so callers must lower a name first.
TEST(HtmlAtoms, NearMissesAreUnknown) {
  EXPECT_EQ(html::lookup_atom("div"), Atom::Div);
  EXPECT_EQ(html::lookup_atom("annotation-xml"), Atom::AnnotationXml);
  EXPECT_EQ(html::lookup_atom("foreignobject"), Atom::Foreignobject);
  EXPECT_EQ(html::lookup_atom("shadowrootdelegatesfocus"), Atom::Shadowrootdelegatesfocus);
  // Same first and last eight bytes as a long known name, different middle.
  EXPECT_EQ(html::lookup_atom("shadowrootXelegatesfocus"), Atom::Unknown);
  for (std::string_view miss : {"", "dvi", "di", "divv", "DIV", "foreignObject", "annotation_xml", "x-y", "h7",
                                "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}) {
    EXPECT_EQ(html::lookup_atom(miss), Atom::Unknown) << miss;
  }
}

TEST(HtmlNamedReferences, TableIsSortedAndMatchesLongestPrefix) {
  const auto table = html::named_references();
  ASSERT_EQ(table.size(), 2231u);
  // Strictly less, so this rules out duplicate names as well as wrong order.
  for (std::size_t i = 1; i < table.size(); ++i) ASSERT_LT(table[i - 1].name, table[i].name);

  struct Case {
    std::string_view text;
    std::string_view matched;  // empty: no match
  };
  // A match is the longest table name that begins the text, not the whole word: "notit;" gives
  // "not" with length 3, while "no" starts several names but is none itself. Case counts: "AMP;"
  // matches and "Amp;" does not.
  const Case cases[] = {
      {"notin;x", "notin;"},
      {"notit;", "not"},
      {"not", "not"},
      {"amp;", "amp;"},
      {"ampx", "amp"},
      {"xyz", ""},
      {"no", ""},
      {"AMP;", "AMP;"},
      {"Amp;", ""},
      {"CounterClockwiseContourIntegral;", "CounterClockwiseContourIntegral;"},
  };
  for (const Case& c : cases) {
    const auto m = html::match_named_reference(c.text.data(), c.text.data() + c.text.size());
    if (c.matched.empty()) {
      EXPECT_EQ(m.reference, nullptr) << c.text;
    } else {
      ASSERT_NE(m.reference, nullptr) << c.text;
      EXPECT_EQ(m.reference->name, c.matched);
      EXPECT_EQ(m.length, c.matched.size());
    }
  }
}

// ---- preprocessing -----------------------------------------------------------------

TEST(HtmlTokenizer, NormalisesNewlinesEverywhere) {
  struct Case {
    std::string_view input, expected;
  };
  // CR LF becomes one LF and a lone CR becomes one LF, but LF CR is two line ends. In the first
  // row the three groups give one, one and two.
  const Case cases[] = {
      {"a\r\nb\rc\n\rd", "T(a\nb\nc\n\nd)"},
      {"<a b='1\r\n2'>", "<a b=1\n2>"},
      {"<!--x\r\ry-->", "C(x\n\ny)"},
      {"\r", "T(\n)"},
      {"\r\n\r\n", "T(\n\n)"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.input;
}

TEST(HtmlTokenizer, ByteOrderMarkOnlyAtTheStartAndOnlyWhenAsked) {
  EXPECT_EQ(tokens("\xEF\xBB\xBFhi"), "T(hi)");
  EXPECT_EQ(tokens("hi\xEF\xBB\xBF"), "T(hi\xEF\xBB\xBF)");
  Tokenizer::Options keep;
  keep.discard_bom = false;
  Tokenizer tokenizer("\xEF\xBB\xBFhi", keep);
  EXPECT_EQ(describe(tokenizer), "T(\xEF\xBB\xBFhi)");
}

TEST(HtmlTokenizer, NullHandlingDependsOnTheState) {
  using namespace std::string_literals;
  EXPECT_EQ(tokens("a\0b"s), "T(a\0b)"s);  // data: the tree builder decides
  // EF BF BD is U+FFFD. The literal is split because a hex escape takes all hex digits that
  // follow, so the letter b would be read as part of the last escape.
  EXPECT_EQ(tokens("a\0b"s, State::Rcdata),
            "T(a\xEF\xBF\xBD"
            "b)");
  EXPECT_EQ(tokens("a\0b"s, State::Rawtext),
            "T(a\xEF\xBF\xBD"
            "b)");
  EXPECT_EQ(tokens("a\0b"s, State::ScriptData),
            "T(a\xEF\xBF\xBD"
            "b)");
  EXPECT_EQ(tokens("a\0b"s, State::Plaintext),
            "T(a\xEF\xBF\xBD"
            "b)");
  EXPECT_EQ(tokens("<a\0 b\0='\0'>"s), "<a\xEF\xBF\xBD b\xEF\xBF\xBD=\xEF\xBF\xBD>");
  EXPECT_EQ(tokens("<!--\0-->"s), "C(\xEF\xBF\xBD)");
}

// ---- the interface the tree builder drives -----------------------------------------

TEST(HtmlTokenizer, TreeBuilderSwitchesStateAfterAStartTag) {
  Tokenizer tokenizer("<title>a<b>&amp;</title><p>");
  const Token& first = tokenizer.next();
  ASSERT_EQ(first.kind, TokenKind::StartTag);
  EXPECT_EQ(first.atom, Atom::Title);
  // Must come before the next call to next(), or the b tag would be read as a tag. In Rcdata it
  // stays text while the ampersand reference is decoded. The matching title end tag puts the
  // tokenizer back in the data state, so the p is a tag again.
  tokenizer.switch_to(State::Rcdata);
  EXPECT_EQ(describe(tokenizer), "T(a<b>&)</title><p>");
  // A state that only exists inside a token cannot be entered from outside: it would
  // look back at characters that were never read.
  EXPECT_EQ(tokens("-->", State::CommentEnd), "T(-->)");
  EXPECT_EQ(tokens("x", State::EndTagOpen), "T(x)");
}

TEST(HtmlTokenizer, AppropriateEndTagFollowsTheLastStartTag) {
  // An end tag closes the text only when its name equals the last start tag: "style" ends this
  // run, and the same input with "script" stays text.
  EXPECT_EQ(tokens("x</style>y", State::Rawtext, "style"), "T(x)</style>T(y)");
  EXPECT_EQ(tokens("x</style>y", State::Rawtext, "script"), "T(x</style>y)");
  EXPECT_EQ(tokens("x</textarea\n>y", State::Rcdata, "textarea"), "T(x)</textarea>T(y)");
  // End tag names in these states are ASCII letters only, so a custom element cannot end one.
  EXPECT_EQ(tokens("x</my-element>y", State::Rcdata, "my-element"), "T(x</my-element>y)");
  EXPECT_EQ(tokens("x</STYLE>", State::Rawtext, "style"), "T(x)</style>");
  EXPECT_EQ(tokens("x</style>", State::Rawtext), "T(x</style>)");  // no start tag yet
}

TEST(HtmlTokenizer, CdataSectionsOnlyInForeignContent) {
  Tokenizer html_tokenizer("<![CDATA[a<b]]>c");
  // In the HTML namespace the section is a bogus comment that stops at the first greater-than
  // sign, the one in the closing mark, so both brackets before it stay in the data.
  html_tokenizer.set_adjusted_current_node_in_html_namespace(true);
  EXPECT_EQ(describe(html_tokenizer), "C([CDATA[a<b]])T(c)");  // a bogus comment up to '>'

  // Three brackets stand before the greater-than sign: the last two close the section and the
  // first is text. The c after the section is ordinary text, which describe merges into the same
  // run.
  Tokenizer foreign("<![CDATA[a<b]]]>c");
  foreign.set_adjusted_current_node_in_html_namespace(false);
  EXPECT_EQ(describe(foreign), "T(a<b]c)");
}

TEST(HtmlTokenizer, ParseErrorsReachTheCallbackAndMayBeIgnored) {
  EXPECT_EQ(errors_of("<a b b>"), std::vector<ParseError>{ParseError::DuplicateAttribute});
  EXPECT_EQ(errors_of("&#0;"), std::vector<ParseError>{ParseError::NullCharacterReference});
  // The semicolon is missed when the digits end, before the value 0x80 is judged, so its error
  // comes first.
  EXPECT_EQ(errors_of("&#x80"), (std::vector<ParseError>{ParseError::MissingSemicolonAfterCharacterReference,
                                                         ParseError::ControlCharacterReference}));
  EXPECT_EQ(errors_of("</a b>"), std::vector<ParseError>{ParseError::EndTagWithAttributes});
  EXPECT_TRUE(errors_of("<p class=x>ok</p>").empty());
  // Errors about the input itself come in input order with the others.
  EXPECT_EQ(errors_of("a\x01<\x7F"), (std::vector<ParseError>{ParseError::ControlCharacterInInputStream,
                                                              ParseError::ControlCharacterInInputStream,
                                                              ParseError::InvalidFirstCharacterOfTagName}));
  // The control character is reported as it is read; the second b is known to be a duplicate only
  // once its name ends.
  EXPECT_EQ(errors_of("<a b=\x01 b>"),
            (std::vector<ParseError>{ParseError::ControlCharacterInInputStream, ParseError::DuplicateAttribute}));
  EXPECT_EQ(errors_of("</a \x01>"),
            (std::vector<ParseError>{ParseError::ControlCharacterInInputStream, ParseError::EndTagWithAttributes}));
  // In order these are U+0080, U+FDD0, U+10FFFF and U+D800, four errors in all. The lone FF byte
  // decodes to no code point and adds none.
  EXPECT_EQ(errors_of("\xC2\x80 \xEF\xB7\x90 \xF4\x8F\xBF\xBF \xED\xA0\x80 \xFF"),
            (std::vector<ParseError>{ParseError::ControlCharacterInInputStream, ParseError::NoncharacterInInputStream,
                                     ParseError::NoncharacterInInputStream, ParseError::SurrogateInInputStream}));
  EXPECT_EQ(tokens("<a b b>"), "<a b=>");  // no callback: same tokens
  EXPECT_EQ(html::parse_error_code(ParseError::EofInScriptHtmlCommentLikeText), "eof-in-script-html-comment-like-text");
}

TEST(HtmlTokenizer, PlainTextIsASliceOfTheInput) {
  const std::string input = "<p>hello world</p>";
  Tokenizer tokenizer(input);
  EXPECT_EQ(tokenizer.next().kind, TokenKind::StartTag);
  const Token& text = tokenizer.next();
  ASSERT_EQ(text.kind, TokenKind::Character);
  EXPECT_EQ(text.data, "hello world");
  // Offset 3 skips the opening p tag. Equal pointers show that the token views the caller's
  // buffer, so the input must outlive the tokens.
  EXPECT_EQ(text.data.data(), input.data() + 3);
  const Token& end = tokenizer.next();
  EXPECT_EQ(end.kind, TokenKind::EndTag);
  EXPECT_EQ(end.atom, Atom::P);
  EXPECT_EQ(tokenizer.next().kind, TokenKind::EndOfFile);
  EXPECT_EQ(tokenizer.next().kind, TokenKind::EndOfFile);  // repeats
}

TEST(HtmlTokenizer, TokenFieldsDoNotOutliveTheirKind) {
  Tokenizer tokenizer("<!DOCTYPE html PUBLIC 'p' 'q'><p a=1>x</p>");
  const Token& doctype = tokenizer.next();
  ASSERT_EQ(doctype.kind, TokenKind::Doctype);
  EXPECT_TRUE(doctype.has_public_id && doctype.has_system_id);
  EXPECT_EQ(doctype.public_id, "p");
  EXPECT_EQ(doctype.system_id, "q");
  for (TokenKind kind : {TokenKind::StartTag, TokenKind::Character, TokenKind::EndTag, TokenKind::EndOfFile}) {
    const Token& t = tokenizer.next();
    ASSERT_EQ(t.kind, kind);
    // has_name stays false for the p tags too, so it cannot be used to ask whether a tag has a
    // name.
    EXPECT_FALSE(t.has_name || t.has_public_id || t.has_system_id || t.force_quirks);
    EXPECT_TRUE(t.public_id.empty() && t.system_id.empty());
    if (kind != TokenKind::StartTag) {
      EXPECT_TRUE(t.attributes.empty());
    }
    if (kind != TokenKind::Character) {
      EXPECT_TRUE(t.data.empty());
    }
  }
}

TEST(HtmlTokenizer, AttributesCarryAtomsAndKeepTheFirstOfDuplicates) {
  Tokenizer tokenizer("<svg viewBox='0 0 1 1' CLASS=a class=b xlink:href=#u data-x>");
  const Token& t = tokenizer.next();
  ASSERT_EQ(t.kind, TokenKind::StartTag);
  EXPECT_EQ(t.atom, Atom::Svg);
  // Five attributes are written; CLASS is lowered to class, so the later class=b repeats it and is
  // dropped, leaving four.
  ASSERT_EQ(t.attributes.size(), 4u);
  EXPECT_EQ(t.attributes[0].name, "viewbox");
  EXPECT_EQ(t.attributes[0].atom, Atom::Viewbox);
  EXPECT_EQ(t.attributes[1].name, "class");
  EXPECT_EQ(t.attributes[1].value, "a");
  EXPECT_EQ(t.attributes[2].atom, Atom::XlinkHref);
  EXPECT_EQ(t.attributes[3].name, "data-x");
  EXPECT_EQ(t.attributes[3].atom, Atom::Unknown);
}

TEST(HtmlTokenizer, CharacterReferencesInTextAndAttributes) {
  struct Case {
    std::string_view input, expected;
  };
  // In text, "notit;" takes the longest name, "not", and leaves "it;". In an attribute, a name
  // without a semicolon before an equals sign, letter or digit stays as written, so only the last
  // reference there is decoded. For numbers, 0x110000, 0xD800 and 0 become U+FFFD, 0x9F maps to
  // U+0178 and 0x81 stays U+0081. The nGt reference yields two code points.
  const Case cases[] = {
      {"&notit; &notin; &amp &ampx", "T(\xC2\xACit; \xE2\x88\x89 & &x)"},
      {"<a href='?a=1&amp=2&ampx&amp;y'>", "<a href=?a=1&amp=2&ampx&y>"},
      {"&#x110000;&#xD800;&#0;&#x9F;&#x81;", "T(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xC5\xB8\xC2\x81)"},
      {"&#99999999999999999999;", "T(\xEF\xBF\xBD)"},
      {"&nGt;", "T(\xE2\x89\xAB\xE2\x83\x92)"},
      {"&#;&#x;&xyz;", "T(&#;&#x;&xyz;)"},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.input), c.expected) << c.input;
}

// ---- hostile input -----------------------------------------------------------------

constexpr std::size_t megabyte = 1 << 20;

std::string repeat(std::string_view piece, std::size_t times) {
  std::string s;
  s.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(HtmlTokenizerHostile, AMegabyteOfAmpersands) {
  const std::string input(megabyte, '&');
  // Each ampersand begins a reference that matches nothing and must come back as text, checked
  // here in data, in Rcdata and in a quoted attribute value.
  EXPECT_EQ(tokens(input), "T(" + input + ")");
  EXPECT_EQ(tokens(input, State::Rcdata), "T(" + input + ")");
  EXPECT_EQ(tokens("<a b=\"" + input + "\">"), "<a b=" + input + ">");
}

TEST(HtmlTokenizerHostile, AMegabyteOfCommentOpenings) {
  // With n at 262,144, the first opening starts the comment and n - 1 are left as data. The last
  // of them loses its two dashes at the end of the file, which leaves n - 2 whole ones and a cut
  // one.
  const std::size_t n = megabyte / 4;
  // Every later "<!--" is a nested comment; end of file cuts the last one to "<!".
  EXPECT_EQ(tokens(repeat("<!--", n)), "C(" + repeat("<!--", n - 2) + "<!)");
  EXPECT_EQ(tokens(repeat("<!", n)), "C(" + repeat("<!", n - 1) + ")");  // one bogus comment to the end
}

TEST(HtmlTokenizerHostile, AMegabyteOfRepeatedMarkup) {
  const std::size_t n = megabyte / 4;
  EXPECT_EQ(tokens(std::string(megabyte, '<')), "T(" + std::string(megabyte, '<') + ")");
  EXPECT_EQ(tokens(repeat("</", n)), "C(" + repeat("</", n - 1) + ")");  // one bogus comment
  // Slashes inside the tag only separate; the last one, directly before the closing sign, makes
  // the tag self-closing.
  EXPECT_EQ(tokens("<a" + std::string(megabyte, '/') + ">"), "<a/>");
  EXPECT_EQ(tokens("<!--" + repeat("--!", n) + "-->"), "C(" + repeat("--!", n) + ")");
  // The last two dashes belong to the closing mark, so megabyte - 2 of them are data.
  EXPECT_EQ(tokens("<!--" + std::string(megabyte, '-') + ">"), "C(" + std::string(megabyte - 2, '-') + ")");
  EXPECT_EQ(tokens(repeat("</x", n), State::Rcdata, "title"), "T(" + repeat("</x", n) + ")");
  EXPECT_EQ(tokens(repeat("&#1;", n)), "T(" + repeat("\x01", n) + ")");
}

TEST(HtmlTokenizerHostile, HugeNamesValuesAndReferences) {
  const std::string big(megabyte, 'x');
  EXPECT_EQ(tokens("<a b=\"" + big + "\">"), "<a b=" + big + ">");
  EXPECT_EQ(tokens("<a b=" + big + ">"), "<a b=" + big + ">");
  EXPECT_EQ(tokens("<" + big + ">"), "<" + big + ">");
  EXPECT_EQ(tokens("<a " + big + "=1>"), "<a " + big + "=1>");
  // The value is far beyond what a fixed-width integer holds, so it must not wrap into a valid
  // code point; the whole run gives one U+FFFD.
  EXPECT_EQ(tokens("&#" + std::string(megabyte, '9') + ";"), "T(\xEF\xBF\xBD)");
  EXPECT_EQ(tokens("&#x" + std::string(megabyte, 'f')), "T(\xEF\xBF\xBD)");
  // No semicolons here: each name ends where the next ampersand starts and still decodes to one
  // character, 262,144 in all.
  EXPECT_EQ(tokens(repeat("&amp", megabyte / 4)), "T(" + std::string(megabyte / 4, '&') + ")");
  EXPECT_EQ(tokens("&" + big + ";"), "T(&" + big + ";)");
  EXPECT_EQ(tokens("<!DOCTYPE " + big + ">"), "D(" + big + ")");
}

TEST(HtmlTokenizerHostile, AMillionAttributes) {
  constexpr std::size_t n = 1000000;
  std::string distinct = "<a";
  for (std::size_t i = 0; i < n; ++i) distinct += " a" + std::to_string(i);
  distinct += ">";
  Tokenizer t1(distinct);
  const Token& many = t1.next();
  ASSERT_EQ(many.kind, TokenKind::StartTag);
  ASSERT_EQ(many.attributes.size(), n);
  EXPECT_EQ(many.attributes[0].name, "a0");
  EXPECT_EQ(many.attributes[n - 1].name, "a" + std::to_string(n - 1));

  // All the same name: one survives. Then a mix where every other name repeats.
  const std::string same = "<a" + repeat(" x=1", n) + ">";
  Tokenizer t2(same);
  EXPECT_EQ(t2.next().attributes.size(), 1u);
  std::string mixed = "<a";
  // i / 2 writes m0, m0, m1, m1 and so on, so half of the million names survive.
  for (std::size_t i = 0; i < n; ++i) mixed += " m" + std::to_string(i / 2);
  mixed += ">";
  Tokenizer t3(mixed);
  EXPECT_EQ(t3.next().attributes.size(), n / 2);
  // The set of a big tag must not leak into the next tag's duplicate check.
  const std::string two_tags = distinct + "<b a0 a1 a2 a3 a4 a5 a6 a7 a8 a9 a0>";
  Tokenizer t4(two_tags);
  EXPECT_EQ(t4.next().attributes.size(), n);
  EXPECT_EQ(t4.next().attributes.size(), 10u);
}

TEST(HtmlTokenizerHostile, DeepScriptEscapesAndBrackets) {
  const std::size_t n = megabyte / 8;
  EXPECT_EQ(tokens(repeat("<!--<script>", n), State::ScriptData, "script"), "T(" + repeat("<!--<script>", n) + ")");
  // Each bracket may begin the closing mark, but no greater-than sign follows, so all of them are
  // text at the end of the file.
  const std::string brackets = "<![CDATA[" + std::string(megabyte, ']');
  Tokenizer cdata(brackets);
  cdata.set_adjusted_current_node_in_html_namespace(false);
  EXPECT_EQ(describe(cdata), "T(" + std::string(megabyte, ']') + ")");
}

// Random soup of the fragments that steer the state machine, in every initial state and
// with every prefix cut: each run must reach end of file with a bounded token count.
TEST(HtmlTokenizerHostile, RandomFragmentsAlwaysReachEndOfFile) {
  // Includes lone bytes that are not valid UTF-8 and a NUL, which needs the explicit length 1
  // because a plain conversion would give an empty view.
  const std::string_view pieces[] = {"<",
                                     ">",
                                     "/",
                                     "!",
                                     "-",
                                     "--",
                                     "<!--",
                                     "-->",
                                     "&",
                                     "#",
                                     "x",
                                     ";",
                                     "=",
                                     "\"",
                                     "'",
                                     " ",
                                     "\n",
                                     "\r",
                                     "a",
                                     "A",
                                     "9",
                                     "script",
                                     "]]>",
                                     "<![CDATA[",
                                     "<!DOCTYPE",
                                     "PUBLIC",
                                     "SYSTEM",
                                     "?",
                                     "`",
                                     "\xEF\xBB\xBF",
                                     "\xFF",
                                     "\xC3",
                                     "&amp",
                                     "&notin",
                                     "</",
                                     "<a",
                                     std::string_view("\0", 1)};
  const State states[] = {State::Data,       State::Rcdata,    State::Rawtext,
                          State::ScriptData, State::Plaintext, State::CdataSection};
  // A xorshift generator, whose state must not be 0, since 0 would only produce 0 again. The fixed
  // seed makes each run use the same inputs.
  std::uint64_t seed = 0x9E3779B97F4A7C15ull;
  auto next_random = [&] {
    seed ^= seed << 13;
    seed ^= seed >> 7;
    seed ^= seed << 17;
    return seed;
  };
  for (int round = 0; round < 400; ++round) {
    std::string input;
    const std::size_t parts = next_random() % 40;
    for (std::size_t i = 0; i < parts; ++i) input += pieces[next_random() % std::size(pieces)];
    // The step grows with the input, so there are at most eight cuts: 80 bytes give step 11 and
    // cuts 0, 11 and so on up to 77. Cuts go by bytes and may split a fragment or a multi-byte
    // character.
    for (std::size_t cut = 0; cut <= input.size(); cut += 1 + input.size() / 8) {
      for (State state : states) {
        for (bool html_namespace : {true, false}) {
          Tokenizer tokenizer(std::string_view(input).substr(0, cut));
          tokenizer.switch_to(state);
          tokenizer.set_last_start_tag("script");
          tokenizer.set_adjusted_current_node_in_html_namespace(html_namespace);
          // Counted anew for each run: at most cut + 1 tokens may come before the end of file, so
          // a tokenizer that emits tokens without reading input fails instead of looping.
          std::size_t count = 0;
          while (tokenizer.next().kind != TokenKind::EndOfFile) ASSERT_LT(++count, cut + 2) << input;
        }
      }
    }
  }
}

}  // namespace
