// Tree builder behaviour the html5lib data does not reach: hostile inputs of any depth
// and size (no crash, the standard's bounds kept), the sink contract (creation order of
// a fragment's context element and root, declined and accepted declarative shadow roots)
// and the document modes picked from the DOCTYPE.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "../html5lib/tree/recording_sink.h"
#include "html/tree_builder.h"

namespace {

using html::Namespace;
using html::QualifiedName;
using html::testing::RecordingSink;
using Handle = RecordingSink::Handle;
constexpr Handle none = RecordingSink::none;

std::string repeat(std::string_view s, std::size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The body of a parsed document (html's second element child).
Handle body_of(const RecordingSink& sink) {
  Handle html = sink.node(0).last_child;
  Handle body = sink.node(html).last_child;
  EXPECT_EQ(sink.node(body).local, "body");
  return body;
}

bool is_element(const RecordingSink& sink, Handle h, std::string_view local) {
  return h != none && sink.node(h).kind == RecordingSink::Kind::Element && sink.node(h).local == local;
}

// Follows first children while they are elements named `local`; returns how many.
std::size_t chain_length(const RecordingSink& sink, Handle from, std::string_view local, Handle* last = nullptr) {
  std::size_t n = 0;
  Handle h = sink.node(from).first_child;
  Handle prev = from;
  while (is_element(sink, h, local)) {
    ++n;
    prev = h;
    h = sink.node(h).first_child;
  }
  if (last) *last = prev;
  return n;
}

std::size_t count_elements(const RecordingSink& sink, std::string_view local) {
  std::size_t n = 0;
  for (Handle h = 0; h < sink.node_count(); ++h) n += is_element(sink, h, local);
  return n;
}

// Every node's links agree with its parent's (walked by index, never by depth).
void expect_consistent_links(const RecordingSink& sink) {
  for (Handle h = 0; h < sink.node_count(); ++h) {
    const auto& n = sink.node(h);
    Handle prev = none;
    for (Handle c = n.first_child; c != none; c = sink.node(c).next) {
      ASSERT_EQ(sink.node(c).parent, h);
      ASSERT_EQ(sink.node(c).prev, prev);
      prev = c;
    }
    ASSERT_EQ(n.last_child, prev);
  }
}

TEST(TreeBuilderHostileInput, MillionNestedDivs) {
  RecordingSink sink;
  html::parse_document(repeat("<div>", 1'000'000) + "x", sink);
  Handle deepest = none;
  EXPECT_EQ(chain_length(sink, body_of(sink), "div", &deepest), 1'000'000u);
  ASSERT_NE(sink.node(deepest).first_child, none);
  EXPECT_EQ(sink.node(sink.node(deepest).first_child).local, "x");
}

TEST(TreeBuilderHostileInput, MillionNestedDivsThenEndTagsAndTables) {
  // Scope checks, "any other end tag" and the insertion mode reset run against a deep
  // stack for every token; they must not walk it each time.
  const std::size_t depth = 200'000;
  RecordingSink sink;
  html::parse_document(repeat("<div>", depth) + repeat("</p></x><table></table></li>", 20'000), sink);
  EXPECT_EQ(chain_length(sink, body_of(sink), "div"), depth);
  EXPECT_EQ(count_elements(sink, "table"), 20'000u);
  EXPECT_EQ(count_elements(sink, "p"), 20'000u);  // each </p> makes an empty p
}

TEST(TreeBuilderHostileInput, HundredThousandUnclosedFormattingElements) {
  RecordingSink sink;
  html::parse_document(repeat("<b>", 100'000) + "x", sink);
  Handle deepest = none;
  EXPECT_EQ(chain_length(sink, body_of(sink), "b", &deepest), 100'000u);
  EXPECT_EQ(sink.node(sink.node(deepest).first_child).local, "x");
}

TEST(TreeBuilderHostileInput, NoahsArkKeepsThreeOfAKind) {
  // After </p>, only three of the identical <b>s are reconstructed; distinct ones all are.
  RecordingSink same;
  html::parse_document("<p>" + repeat("<b>", 50'000) + "</p>x", same);
  EXPECT_EQ(count_elements(same, "b"), 50'000u + 3u);

  RecordingSink distinct;
  std::string html = "<p>";
  for (int i = 0; i < 50'000; ++i) html += "<b id=" + std::to_string(i) + ">";
  html::parse_document(html + "</p>x", distinct);
  EXPECT_EQ(count_elements(distinct, "b"), 100'000u);
}

TEST(TreeBuilderHostileInput, NoahsArkAcrossALongList) {
  // The three identical <b>s are far apart; the earliest leaves the list when a fourth
  // comes, so </p> reconstructs the other three and every <i>.
  std::string html = "<p><b>";
  for (int i = 0; i < 50'000; ++i) html += "<i id=" + std::to_string(i) + ">";
  RecordingSink sink;
  html::parse_document(html + "<b><b><b></p>x", sink);
  EXPECT_EQ(count_elements(sink, "b"), 4u + 3u);
  EXPECT_EQ(count_elements(sink, "i"), 100'000u);
}

TEST(TreeBuilderHostileInput, FormattingEndTagsOutOfScopeBehindALongList) {
  // The <a> is behind the table (out of scope), so every </a> is ignored, each after
  // looking past the long list of <b>s.
  std::string html = "<a>";
  for (int i = 0; i < 50'000; ++i) html += "<b id=" + std::to_string(i) + ">";
  RecordingSink sink;
  html::parse_document(html + "<table>" + repeat("</a>", 50'000) + "<td>x", sink);
  EXPECT_EQ(count_elements(sink, "a"), 1u);
  EXPECT_EQ(count_elements(sink, "b"), 50'000u);
  Handle deepest = none;
  EXPECT_EQ(chain_length(sink, sink.node(body_of(sink)).first_child, "b", &deepest), 50'000u);
  EXPECT_TRUE(is_element(sink, sink.node(deepest).first_child, "table"));
}

TEST(TreeBuilderHostileInput, ListItemsBehindASpecialElement) {
  // The open li sits below a section, so no <li> closes it: each new one goes into the
  // innermost span, next to the previous one.
  const std::size_t spans = 50'000, items = 50'000;
  RecordingSink sink;
  html::parse_document("<li><section>" + repeat("<span>", spans) + repeat("<li></li>", items), sink);
  Handle section = sink.node(sink.node(body_of(sink)).first_child).first_child;
  ASSERT_TRUE(is_element(sink, section, "section"));
  Handle innermost = none;
  EXPECT_EQ(chain_length(sink, section, "span", &innermost), spans);
  std::size_t children = 0;
  for (Handle c = sink.node(innermost).first_child; c != none; c = sink.node(c).next)
    children += is_element(sink, c, "li");
  EXPECT_EQ(children, items);
}

TEST(TreeBuilderHostileInput, AdoptionAgencyAgainstDeepStack) {
  // Each </b> moves the formatting element at most eight blocks deeper (the outer loop's
  // bound); it ends at the top, then later </b>s are ignored.
  const std::size_t divs = 100'000;
  RecordingSink sink;
  html::parse_document("<b>" + repeat("<div>", divs) + repeat("</b>", 20'000) + "x", sink);
  EXPECT_EQ(count_elements(sink, "div"), divs);
  EXPECT_EQ(count_elements(sink, "b"), divs + 1);
  expect_consistent_links(sink);
}

TEST(TreeBuilderHostileInput, AdoptionAgencyInnerLoopOverManyNodes) {
  // Thousands of non-formatting nodes between the formatting element and the furthest
  // block leave the stack in one go.
  RecordingSink sink;
  html::parse_document("<a>" + repeat("<span>", 100'000) + "<div>" + repeat("</a>", 1000) + "x", sink);
  EXPECT_EQ(count_elements(sink, "span"), 100'000u);
  EXPECT_EQ(count_elements(sink, "a"), 2u);
  expect_consistent_links(sink);
}

TEST(TreeBuilderHostileInput, DeeplyNestedTablesAndTemplates) {
  const std::size_t depth = 50'000;
  {
    RecordingSink sink;
    html::parse_document(repeat("<table><tr><td>", depth) + "x", sink);
    EXPECT_EQ(count_elements(sink, "td"), depth);
    EXPECT_EQ(count_elements(sink, "tbody"), depth);
    expect_consistent_links(sink);
  }
  {
    RecordingSink sink;
    html::parse_document(repeat("<template>", depth) + "x", sink);
    // Each template sits in the contents of the one before it.
    Handle t = sink.node(sink.node(sink.node(0).last_child).first_child).first_child;  // head's template
    std::size_t n = 0;
    while (is_element(sink, t, "template")) {
      ++n;
      t = sink.node(sink.node(t).contents).first_child;
    }
    EXPECT_EQ(n, depth);
  }
}

TEST(TreeBuilderHostileInput, MegabyteOfAttributes) {
  std::string html = "<div";
  std::size_t count = 0;
  while (html.size() < 1'000'000) html += " a" + std::to_string(count++) + "=v";
  html += "><html" + html.substr(4) + ">";  // a repeated html tag merges them all
  RecordingSink sink;
  html::parse_document(html, sink);
  const Handle div = sink.node(body_of(sink)).first_child;
  EXPECT_EQ(sink.node(div).attributes.size(), count);
  EXPECT_EQ(sink.node(sink.node(0).last_child).attributes.size(), count);  // html
}

TEST(TreeBuilderHostileInput, DeepForeignContent) {
  RecordingSink sink;
  html::parse_document("<svg>" + repeat("<g>", 100'000) + repeat("</foo>", 100'000) + "<p>x", sink);
  EXPECT_EQ(count_elements(sink, "g"), 100'000u);
  // <p> breaks out of foreign content: it lands in the body, after the svg.
  EXPECT_TRUE(is_element(sink, sink.node(body_of(sink)).last_child, "p"));
}

TEST(TreeBuilderHostileInput, RandomTagSoupKeepsTheTreeSound) {
  using namespace std::string_view_literals;
  const std::string_view pieces[] = {"<b>",         "</b>",
                                     "<i>",         "</i>",
                                     "<p>",         "</p>",
                                     "<table>",     "</table>",
                                     "<tr>",        "<td>",
                                     "</td>",       "<svg>",
                                     "</svg>",      "<math>",
                                     "<mi>",        "<template>",
                                     "</template>", "<a>",
                                     "</a>",        "<div>",
                                     "</div>",      "<select>",
                                     "<option>",    "</select>",
                                     "<frameset>",  "<li>",
                                     "<dd>",        "<caption>",
                                     "<col>",       "<form>",
                                     "</form>",     "<nobr>",
                                     "x",           " ",
                                     "<!--c-->",    "<foreignObject>",
                                     "<desc>",      "</body>",
                                     "</html>",     "<body>",
                                     "<html>",      "<head>",
                                     "<textarea>",  "<plaintext>",
                                     "\0"sv,        "<annotation-xml encoding=text/html>"};
  std::mt19937 random(12345);
  for (int round = 0; round < 20; ++round) {
    std::string html;
    while (html.size() < 50'000) html += pieces[random() % std::size(pieces)];
    RecordingSink sink;
    html::parse_document(html, sink);
    expect_consistent_links(sink);
    RecordingSink fragment;
    html::parse_fragment(html, QualifiedName{Namespace::Html, html::Atom::Td, "td", {}}, fragment);
    expect_consistent_links(fragment);
  }
}

TEST(TreeBuilderSink, FragmentMakesTheContextElementFirstThenTheRoot) {
  RecordingSink sink;
  html::parse_fragment("<circle/>x", QualifiedName{Namespace::Svg, html::Atom::Path, "path", {}}, sink);
  EXPECT_EQ(sink.node(1).name.ns, Namespace::Svg);
  EXPECT_EQ(sink.node(1).local, "path");
  EXPECT_EQ(sink.node(1).parent, none);  // the context element stays out of the tree
  EXPECT_EQ(sink.node(2).local, "html");
  EXPECT_EQ(sink.node(0).first_child, Handle{2});
  EXPECT_EQ(sink.dump(2), "| <svg circle>\n| \"x\"\n");
}

TEST(TreeBuilderSink, AdjustedNamesKeepTheirCase) {
  RecordingSink sink;
  html::parse_document("<svg viewbox='0 0 1 1'><foreignobject/><clippath/></svg><math definitionurl=u>", sink);
  const Handle svg = sink.node(body_of(sink)).first_child;
  EXPECT_EQ(sink.node(svg).attributes[0].local, "viewBox");
  EXPECT_EQ(sink.node(sink.node(svg).first_child).local, "foreignObject");
  EXPECT_EQ(sink.node(sink.node(svg).first_child).name.atom, html::Atom::Foreignobject);
  EXPECT_EQ(sink.node(sink.node(svg).last_child).local, "clipPath");
  EXPECT_EQ(sink.node(sink.node(body_of(sink)).last_child).attributes[0].local, "definitionURL");
}

// A sink that accepts declarative shadow roots: the template's contents are the shadow
// root, and the template itself is never inserted.
class ShadowSink : public RecordingSink {
 public:
  std::vector<std::pair<Handle, Handle>> attached;
  bool attach_declarative_shadow_root(Handle host, Handle tmpl, const html::ShadowRootRequest& request) {
    attached.emplace_back(host, tmpl);
    closed = request.closed;
    return accept;
  }
  bool accept = true;
  bool closed = false;
};
static_assert(html::TreeSink<ShadowSink>);

TEST(TreeBuilderSink, DeclarativeShadowRoots) {
  const std::string html = "<div><template shadowrootmode=closed><p>x</p></template></div>";
  {
    ShadowSink sink;
    html::parse_document(html, sink);
    ASSERT_EQ(sink.attached.size(), 1u);
    EXPECT_TRUE(sink.closed);
    const Handle div = sink.node(body_of(sink)).first_child;
    EXPECT_EQ(sink.attached[0].first, div);
    EXPECT_EQ(sink.node(div).first_child, none);  // the template went nowhere
    const Handle contents = sink.node(sink.attached[0].second).contents;
    EXPECT_TRUE(is_element(sink, sink.node(contents).first_child, "p"));
  }
  {
    ShadowSink sink;
    sink.accept = false;
    html::parse_document(html, sink);
    ASSERT_EQ(sink.attached.size(), 1u);
    // Declined: an ordinary template, made again; the first one stays detached.
    const Handle div = sink.node(body_of(sink)).first_child;
    const Handle tmpl = sink.node(div).first_child;
    EXPECT_TRUE(is_element(sink, tmpl, "template"));
    EXPECT_NE(tmpl, sink.attached[0].second);
    EXPECT_EQ(sink.node(sink.attached[0].second).parent, none);
    EXPECT_EQ(sink.dump(div), "| <template>\n|   shadowrootmode=\"closed\"\n|   content\n|     <p>\n|       \"x\"\n");
  }
  {
    ShadowSink sink;
    html::ParseOptions options;
    options.allow_declarative_shadow_roots = false;
    html::parse_document(html, sink, options);
    EXPECT_TRUE(sink.attached.empty());
  }
}

TEST(TreeBuilderQuirks, DoctypeDecidesTheMode) {
  using html::QuirksMode;
  const std::pair<std::string_view, QuirksMode> cases[] = {
      {"<!DOCTYPE html>", QuirksMode::NoQuirks},
      {"<!DOCTYPE html SYSTEM \"about:legacy-compat\">", QuirksMode::NoQuirks},
      {"", QuirksMode::Quirks},
      {"<!DOCTYPE foo>", QuirksMode::Quirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">", QuirksMode::Quirks},
      {"<!DOCTYPE html PUBLIC \"-//w3c//dtd html 3.2 final//en\">", QuirksMode::Quirks},
      {"<!DOCTYPE html PUBLIC \"HTML\">", QuirksMode::Quirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", QuirksMode::Quirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
       QuirksMode::LimitedQuirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x\">", QuirksMode::LimitedQuirks},
      {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\">", QuirksMode::NoQuirks},
      {"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">", QuirksMode::Quirks},
  };
  for (const auto& [doctype, mode] : cases) {
    RecordingSink sink;
    html::parse_document(std::string(doctype) + "<p><table>", sink);
    EXPECT_EQ(sink.quirks_mode(), mode) << doctype;
    // Quirks mode keeps the table inside the p.
    const Handle p = sink.node(body_of(sink)).first_child;
    EXPECT_EQ(is_element(sink, sink.node(p).first_child, "table"), mode == QuirksMode::Quirks) << doctype;
  }
}

}  // namespace
