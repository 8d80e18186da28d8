// Parses on one thread share their working buffers (html/thread_spare.h): a page must
// parse the same after any other page as it does on a fresh thread, with nothing left
// over from the page before (duplicate-attribute sets, cached name numbers, formatting
// lists, gathered text, normalised input).
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "html/tokenizer.h"
#include "parser/document_parser.h"
#include "parser/fragment_parser.h"
#include "serializer/serializer.h"

namespace {

// Pages that leave state behind in every reused container.
const std::vector<std::string> pages = {
    // Nine distinct attributes (the hashed duplicate check), then a tag with repeats.
    "<div a1=1 a2=2 a3=3 a4=4 a5=5 a6=6 a7=7 a8=8 a9=9 a10=10></div>"
    "<p b1 b2 b3 b4 b5 b6 b7 b8 b9 b1=x b5=y b10=z>t</p>",
    // Formatting elements with attributes, the adoption agency, Noah's Ark.
    "<b class=x><i id=y><p>one</b>two</i><a href=1><a href=1><a href=1><a href=1>x</a>",
    // Names outside the atom table, in another order than the page before names them.
    "<x-foo data-q=1><span lang=en><x-bar x-foo=2></x-bar></span></x-foo>",
    // Templates, foreign content, annotation-xml as an integration point.
    "<template><td>cell</td></template><svg viewBox='0 0 1 1'><foreignObject><p>in</p></foreignObject></svg>"
    "<math><annotation-xml encoding='text/html'><div>html</div></annotation-xml></math>",
    // CR and CR LF, raw text, a table moved out of a paragraph, text foster-parented.
    "<title>a\r\nb</title>\r<script>if (a < b) x()</script><p><table>x<tr><td>1</td></tr></table>",
    "text &amp; more &lt; text<textarea>\r\n\r\nkeep</textarea><pre>\n\nlf</pre>",
};

std::string parse_and_serialize(const std::string& page) {
  auto store = nc::parser::parse_html_document(page);
  EXPECT_TRUE(store.has_value());
  std::string out;
  EXPECT_TRUE(nc::serializer::serialize_node_into(*store, store->document(), out).has_value());
  return out;
}

std::string fragment_and_serialize(const std::string& page) {
  nc::DocumentStore store = nc::DocumentStore::make();
  const auto fragment = nc::parser::create_html_fragment(store, page, "div");
  EXPECT_TRUE(fragment.has_value());
  std::string out;
  EXPECT_TRUE(nc::serializer::serialize_node_into(store, *fragment, out).has_value());
  return out;
}

// Every token and error, one line each.
std::string tokens_of(const std::string& page) {
  std::string out;
  html::Tokenizer::Options options;
  options.error_context = &out;
  options.on_error = [](void* context, html::ParseError e) {
    *static_cast<std::string*>(context) += "error " + std::string(html::parse_error_code(e)) + "\n";
  };
  html::Tokenizer tokenizer(page, options);
  for (;;) {
    const html::Token& t = tokenizer.next();
    out += std::to_string(static_cast<int>(t.kind)) + " " + std::string(t.name) + " [" + std::string(t.data) + "]";
    for (const html::TokenAttribute& a : t.attributes) out += " " + std::string(a.name) + "=" + std::string(a.value);
    out += "\n";
    if (t.kind == html::TokenKind::EndOfFile) break;
  }
  return out;
}

// Each page on a thread of its own (whose buffers start empty), then all of them in a
// row on this thread, forwards and backwards, each time after every other page.
template <typename F>
void expect_same_on_a_warm_thread(F run) {
  std::vector<std::string> fresh(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) std::thread([&] { fresh[i] = run(pages[i]); }).join();
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t k = 0; k < pages.size(); ++k) {
      const std::size_t i = pass == 0 ? k : pages.size() - 1 - k;
      EXPECT_EQ(run(pages[i]), fresh[i]) << "page " << i << ", pass " << pass;
    }
  }
}

TEST(ParseReuse, DocumentsComeOutAsOnAFreshThread) { expect_same_on_a_warm_thread(parse_and_serialize); }

TEST(ParseReuse, FragmentsComeOutAsOnAFreshThread) { expect_same_on_a_warm_thread(fragment_and_serialize); }

TEST(ParseReuse, TokensAndErrorsComeOutAsOnAFreshThread) { expect_same_on_a_warm_thread(tokens_of); }

// A tokenizer started while another is running on the same thread finds the spare
// buffers taken and works from its own.
TEST(ParseReuse, NestedTokenizersDoNotShareBuffers) {
  html::Tokenizer outer("<a x=1 y=2>outer\r\n</a>");
  const html::Token& first = outer.next();
  ASSERT_EQ(first.kind, html::TokenKind::StartTag);
  EXPECT_EQ(tokens_of("<b z=3>inner\r</b>"), tokens_of("<b z=3>inner\r</b>"));
  ASSERT_EQ(first.attributes.size(), 2u);
  EXPECT_EQ(first.attributes[1].value, "2");
  const html::Token& text = outer.next();
  EXPECT_EQ(text.data, "outer\n");
}

}  // namespace
