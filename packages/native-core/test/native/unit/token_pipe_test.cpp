// Tokenizing on the worker thread ahead of the tree builder must build exactly the tree
// the single-threaded parse builds: where the worker guesses the builder's tokenizer
// switches wrongly, the builder takes over from that point. Each case is parsed both
// ways and the serializations compared.
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "parser/document_parser.h"
#include "serializer/serializer.h"

namespace {

std::string parse_and_serialize(const std::string& page, std::size_t tokenize_ahead_from) {
  html::ParseOptions options;
  options.tokenize_ahead_from = tokenize_ahead_from;
  auto store = nc::parser::parse_html_document(page, options);
  EXPECT_TRUE(store.has_value());
  if (!store) return {};
  std::string out;
  EXPECT_TRUE(nc::serializer::serialize_node_into(*store, store->document(), out).has_value());
  return out;
}

constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

void expect_same_both_ways(const std::string& page) {
  EXPECT_EQ(parse_and_serialize(page, 0), parse_and_serialize(page, never)) << page.substr(0, 200);
}

TEST(TokenPipe, WrongGuessesAndCopiedStringsGiveTheInlineTree) {
  const std::vector<std::string> pages = {
      // Switches the worker predicts.
      "<title>a<b>&amp;</title><textarea>\n<i>x</i></textarea><style>p > a {}</style>"
      "<script>if (a < b && c) document.write('</p>')</script><xmp><b></xmp><iframe><p></iframe>"
      "<noembed><p></noembed><noframes><p></noframes><noscript><p></noscript><plaintext><p>rest",
      // Raw-text tags in foreign content: no switch, where HTML would have one.
      "<svg><style>a<b>c</b></style><title>t<i>x</i></title><script>1<2</script></svg><style>x<y</style>",
      "<math><mi><style>s<b></style></mi><mtext><textarea>t<b></textarea></mtext></math>",
      // Foreign content the worker cannot see: an integration point, a breakout, an ignored svg.
      "<svg><foreignObject><style>a<b>c</style><title>x<i></title></foreignObject></svg>",
      "<svg><desc><script>1<2</script></desc></svg><svg><p><style>x<y</style>",
      "<select><svg><style>x<b></style></svg><style>a<b></style><textarea>t<b></textarea></select>",
      // Switches the builder does not make.
      "<frameset><style>x<b>y</b></style><noframes>n<b></noframes></frameset><script>z<b></script>",
      "<html><head></head><body></body></html><title>late<b></title>",
      // CDATA: allowed in foreign content, a bogus comment elsewhere, misjudged by the worker.
      "<svg><![CDATA[a<b>c]]></svg><![CDATA[html]]><math><![CDATA[m<i>]]></math>",
      "<svg><foreignObject><p>text<![CDATA[x<b>y]]>after</p></foreignObject></svg>",
      "<math><mi>x</mi><![CDATA[y]]><annotation-xml encoding='text/html'><![CDATA[z]]></annotation-xml></math>",
      "before <svg/> <![CDATA[self-closed svg]]> <script>1<2</script>",
      // Strings the tokenizer builds outside the input: lowercased names, character
      // references, NUL, a doctype, newlines.
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">"
      "<DIV CLASS='A&amp;B' Data-X=\"&lt;&#x41;&notin;\">T&eacute;xt&#0;\r\n<P ID=p>\r<BR/></DIV>",
      "\xEF\xBB\xBF<p>BOM\r\n\r\nfirst</p><pre>\r\n\r\nkept</pre><textarea>\r\nx</textarea>",
      std::string("<p>nul \0 in text <a href='\0'>\0</a></p>", 38),
      // Tables, formatting elements, templates: the builder's own state.
      "<table><tr><td>1<b>bold<td>2</table><p><table>moved</table><b><i><a>x</b>y</i>z</a>"
      "<template><tr><td>c</template>",
  };
  for (const std::string& page : pages) expect_same_both_ways(page);
}

// A page much longer than the ring of chunks, with attributes, references and raw text
// throughout, and one tag with more attributes than a 16-bit count holds.
TEST(TokenPipe, LongPagesAndHugeTagsGoThroughWhole) {
  std::string page = "<!doctype html><html><head><title>long</title></head><body>";
  for (int i = 0; i < 20000; ++i) {
    page += "<div class='c" + std::to_string(i % 17) + "' id=d" + std::to_string(i) + " data-x=\"a&amp;b\">";
    page += "text &lt; " + std::to_string(i) + "<span>s</span>";
    if (i % 97 == 0) page += "<script>var a = '<b>' + " + std::to_string(i) + ";</script>";
    if (i % 131 == 0) page += "<svg><style>x<y</style></svg>";  // no switch, rightly guessed
    if (i == 15000) page += "<svg><foreignObject><style>x<y</style></foreignObject></svg>";  // a wrong guess
    page += "</div>\n";
  }
  expect_same_both_ways(page);

  std::string huge = "<p ";
  for (int i = 0; i < 70000; ++i) huge += "a" + std::to_string(i) + "=v ";
  huge += ">x</p>";
  expect_same_both_ways(huge);
}

// The worker serves one parse at a time; a parse on another thread meanwhile tokenizes in
// line. Both must come out right.
TEST(TokenPipe, ParsesOnSeveralThreadsAtOnce) {
  std::string page;
  for (int i = 0; i < 3000; ++i) page += "<p class=x" + std::to_string(i) + ">para &amp; " + std::to_string(i) + "</p>";
  const std::string expected = parse_and_serialize(page, never);
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 5; ++round) results[t] = parse_and_serialize(page, 0);
    });
  for (std::thread& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
