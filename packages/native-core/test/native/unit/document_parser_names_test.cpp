// Attribute names through the parser's sink: names are numbered once per store and reused
// by atom, so a name whose atom is shared by another spelling (SVG's adjusted "viewBox"
// and HTML's "viewbox") must still come out as written, in either order, and attribute
// names with quotes are left out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "parser/document_parser.h"
#include "serializer/serializer.h"

namespace {

std::string body_of(std::string_view page) {
  auto store = nc::parser::parse_html_document(page);
  EXPECT_TRUE(store.has_value());
  std::string out;
  EXPECT_TRUE(nc::serializer::serialize_node_into(*store, store->body(), out).has_value());
  return out;
}

TEST(DocumentParserNames, SpellingsSharingAnAtomStayApart) {
  const struct {
    std::string_view page, body;
  } cases[] = {
      {"<svg viewBox=1></svg><div viewbox=2></div><svg viewbox=3></svg>",
       R"(<body><svg viewBox="1"></svg><div viewbox="2"></div><svg viewBox="3"></svg></body>)"},
      {"<div VIEWBOX=2></div><svg VIEWBOX=1></svg><p viewbox=3></p>",
       R"(<body><div viewbox="2"></div><svg viewBox="1"></svg><p viewbox="3"></p></body>)"},
      {"<math definitionURL=a></math><b definitionurl=b>x</b>",
       R"(<body><math definitionURL="a"></math><b definitionurl="b">x</b></body>)"},
      {"<div a\"b=1 c=2 'd=3 class=x></div><span class=y c=4></span>",
       R"(<body><div c="2" class="x"></div><span class="y" c="4"></span></body>)"},
  };
  for (const auto& c : cases) EXPECT_EQ(body_of(c.page), c.body) << c.page;
}

}  // namespace
