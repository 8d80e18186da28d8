// Selector matching and the four queries over stores built with the factories.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "document/document_store.h"
#include "document/store_internals.h"
#include "query/parser/selector_parser.h"
#include "query/queries.h"

namespace nc {
namespace {

// A tiny markup reader for test documents: <tag a=b c="d e">, </tag>, <x/>,
// text and <!--comments-->. Children of <template> go to its content fragment.
void build(DocumentStore& store, NodeId parent, std::string_view markup) {
  // Stack of elements still open, innermost last. The parent passed in stays at the bottom, so the
  // markup needs balanced tags: one end tag too many would pop it and leave nothing to append to.
  std::vector<NodeId> open{parent};
  // Asked again at each append because the innermost element changes. The stack holds the template
  // element itself and only the append is redirected to its content, so </template> pops one entry
  // like any other end tag.
  auto target = [&] {
    const NodeId top = open.back();
    if (const std::optional<ElementData> e = store.element_data(top); e && e->template_content)
      return *e->template_content;
    return top;
  };
  std::size_t i = 0;
  // ASSERT_TRUE returns from the enclosing function, here the lambda alone, so a failed append is
  // reported while the reader carries on.
  auto append = [&](NodeId child) { ASSERT_TRUE(store.append_child(target(), child)); };
  while (i < markup.size()) {
    if (markup.substr(i).starts_with("<!--")) {
      // For "<!--c-->" at i = 0, end is 5, the text is one character from position 4, and reading
      // goes on at 8.
      const std::size_t end = markup.find("-->", i);
      append(store.create_comment(std::string(markup.substr(i + 4, end - i - 4))));
      i = end + 3;
    } else if (markup.substr(i).starts_with("</")) {
      // The name in the end tag is not compared with the open element; whatever is innermost gets
      // closed.
      i = markup.find('>', i) + 1;
      open.pop_back();
    } else if (markup[i] == '<') {
      // The name runs up to a space, '>' or '/', and is handed over as written, without
      // lower-casing.
      std::size_t j = i + 1;
      while (j < markup.size() && markup[j] != ' ' && markup[j] != '>' && markup[j] != '/') ++j;
      const NodeId element = store.create_element(markup.substr(i + 1, j - i - 1));
      // Each round reads one attribute and leaves j just behind it. The loop ends with j on '>' or
      // '/', which the self-closing check below relies on.
      for (;;) {
        while (markup[j] == ' ') ++j;
        if (markup[j] == '>' || markup[j] == '/') break;
        std::size_t k = j;
        while (markup[k] != '=' && markup[k] != ' ' && markup[k] != '>' && markup[k] != '/') ++k;
        std::string name(markup.substr(j, k - j)), value;
        // Without '=' the value stays empty, so <div checked> gets checked with an empty string,
        // the same as checked="".
        if (markup[k] == '=') {
          ++k;
          // Only double quotes delimit a value. An unquoted one ends at a space, '>' or '/', so a
          // value holding any of these must be quoted.
          if (markup[k] == '"') {
            const std::size_t close = markup.find('"', k + 1);
            value = markup.substr(k + 1, close - k - 1);
            k = close + 1;
          } else {
            std::size_t e = k;
            while (markup[e] != ' ' && markup[e] != '>' && markup[e] != '/') ++e;
            value = markup.substr(k, e - k);
            k = e;
          }
        }
        ASSERT_TRUE(store.set_attribute(element, std::move(name), std::move(value)));
        j = k;
      }
      // This has to come before the push: the target is read from the top of the stack, and an
      // element pushed first would be appended to itself.
      append(element);
      // j is on the '/', so j + 2 skips "/>". The element is not pushed, and what follows becomes
      // its sibling.
      if (markup[j] == '/') {
        i = j + 2;
      } else {
        open.push_back(element);
        i = j + 1;
      }
    } else {
      // With no further '<', find gives npos, which is larger than any size, so min takes the text
      // up to the end of the markup.
      const std::size_t end = std::min(markup.find('<', i), markup.size());
      append(store.create_text(std::string(markup.substr(i, end - i))));
      i = end;
    }
  }
}

// A store with the markup under its body, plus the selector cache its queries share. The helpers
// turn results and errors alike into strings, so one EXPECT_EQ covers matches, their order and
// error messages. The html, head and body elements around the markup are part of the store and can
// show up in results, as "head a" does for ":has(+)".
struct Doc {
  DocumentStore store = DocumentStore::make();
  SelectorCache cache;
  explicit Doc(std::string_view markup) { build(store, store.body(), markup); }

  // The id attribute of an element, or its name when it has none.
  std::string label(NodeId id) const {
    // Nodes that are not elements have no element data and are shown by index, so an unexpected
    // text or document node in a result is still readable.
    const std::optional<ElementData> e = store.element_data(id);
    if (!e) return "#" + std::to_string(id.index);
    if (const std::optional<std::string_view> v = e->attributes.get("id")) return std::string(*v);
    return std::string(e->name);
  }
  // Keeps the order and any repeats of the result, so a wrong order or a node returned twice fails
  // the comparison. No matches give an empty string.
  std::string labels(const std::vector<NodeId>& ids) const {
    std::string out;
    for (NodeId id : ids) out += (out.empty() ? "" : " ") + label(id);
    return out;
  }
  // The outer value() unwraps the lookup result, the inner one the optional node, so the id must
  // exist in the document tree.
  NodeId by_id(std::string_view id) const { return store.element_by_id(store.document(), id).value().value(); }
  // Without a root the query starts at the document node, which makes html itself a possible
  // match.
  std::string all(std::string_view selector, std::optional<NodeId> root = {}) {
    auto r = query_selector_all(store, cache, root.value_or(store.document()), selector);
    if (!r) return "error: " + to_message(r.error());
    return labels(*r);
  }
  std::string first(std::string_view selector, std::optional<NodeId> root = {}) {
    auto r = query_selector(store, cache, root.value_or(store.document()), selector);
    if (!r) return "error: " + to_message(r.error());
    // The first star unwraps the result, the second the optional node. An empty optional is a
    // valid answer, no match, and is kept apart from an error.
    return *r ? label(**r) : "null";
  }
  std::string closest_of(std::string_view id, std::string_view selector) {
    auto r = closest(store, cache, by_id(id), selector);
    if (!r) return "error: " + to_message(r.error());
    return *r ? label(**r) : "null";
  }
  // An error is recorded as a test failure besides returning false; otherwise EXPECT_FALSE would
  // pass for a selector that could not be evaluated at all.
  bool matches(NodeId node, std::string_view selector) {
    auto r = matches_selector(store, cache, node, selector);
    EXPECT_TRUE(r) << selector;
    return r && *r;
  }
};

// The views point at string literals, which live as long as the program, so the table owns
// nothing.
struct Case {
  std::string_view markup;
  std::string_view selector;
  std::string_view expected;  // labels of querySelectorAll from the document, in order
};

// clang-format off
const Case cases[] = {
  // combinators
  {"<ul><li id=a></li></ul><li id=b></li>", "ul > li", "a"},
  {"<div><p id=a><span id=b></span></p></div><p id=c></p>", "div span", "b"},
  {"<div><section><p id=a></p></section></div>", "div > p", ""},
  {"<p id=a></p>x<!--c--><span id=b></span><span id=c></span>", "p + span", "b"},
  {"<p id=a></p><i></i><span id=b></span><span id=c></span>", "p ~ span", "b c"},
  {"<a><b><a><c id=x></c></a></b></a>", "a > b c", "x"},
  {"<a id=1><b><c><a id=2><d><e id=x></e></d></a></c></b></a>", "a > b e", "x"},
  {"<div><p></p><p id=a></p><span></span><p id=b></p></div>", "p + p, span ~ p", "a b"},
  {"<div id=d><i id=i1></i><i id=i2></i></div>", "div i + i", "i2"},
  {"<x><y id=y1><z id=z1></z></y><y id=y2></y></x>", "x > y ~ y, x z", "z1 y2"},
  // the descendant walk goes above the query root (tested with a root below)
  {"<p id=a></p>", "b, a, b", ""},
  {"<b id=1></b><a id=2><b id=3></b></a>", "b, a, b", "1 2 3"},
  {"<div id=1><div id=2></div></div>", "div div", "2"},
  {"<div id=1><div id=2></div></div>", "html div", "1 2"},
  {"<div id=1></div>", ":root", "html"},
  {"<div id=1></div>", ":root > body > div", "1"},
  // attributes
  {"<i id=a class=\"a x-y\"></i><i id=b class=x></i><i id=c class=y></i>", "[class|=x]", "a b"},
  {"<i id=a lang=en></i><i id=b lang=en-US></i><i id=c lang=english></i><i id=d lang=\"a en\"></i>", "[lang|=en]", "a b"},
  {"<i id=a title=\"a b\"></i>", "[title~=\"a b\"]", ""},
  {"<i id=a class=\"a b\"></i>", ".a\\20 b, .a\\20 b.a", ""},
  {"<i id=a title=\"x a b\"></i><i id=b title=ab></i>", "[title~=a]", "a"},
  {"<i id=a a=x></i>", "[a^=''], [a$=''], [a*=''], [a~=''], [a|='']", ""},
  {"<i id=a a=xyz></i><i id=b a=yz></i>", "[a^=x]", "a"},
  {"<i id=a a=xyz></i><i id=b a=xy></i>", "[a$=yz]", "a"},
  {"<i id=a a=xyz></i><i id=b a=xz></i>", "[a*=y]", "a"},
  {"<i id=a a=\"\"></i><i id=b></i>", "[a], [a='']", "a"},
  {"<i id=a Data-X=1></i><i id=b data-x=1></i>", "[data-x]", "b"},     // attribute names are case-sensitive in the store
  {"<i id=a x=Y></i>", "[x=y i]", ""},                                  // the flag parses and changes nothing
  // pseudo-classes
  {"<div checked id=a></div><option selected id=b></option><i id=c></i>", ":checked", "a b"},
  {"<div disabled id=a><input id=b></div>", ":disabled", "a"},
  {"<div>t<p id=a></p><!--c--><p id=b></p>t</div>", "p:first-child", "a"},
  {"<div>t<p id=a></p><!--c--><p id=b></p>t</div>", "p:last-child, p:nth-child(2)", "b"},
  {"<div><p id=a></p></div><div><p></p><p></p></div>", "p:only-child", "a"},
  {"<div><i></i><p id=a></p><p id=b></p><i id=c></i></div>", "div > :first-of-type", "i a"},
  {"<div><i id=x></i><p id=a></p><p id=b></p><i id=c></i></div>", "div :last-of-type", "b c"},
  {"<div><i id=x></i><p id=a></p><i id=c></i></div>", "div :only-of-type", "a"},
  {"<div><i id=1></i><i id=2></i><i id=3></i><i id=4></i><i id=5></i></div>", "i:nth-child(2n+1)", "1 3 5"},
  {"<div><i id=1></i><i id=2></i><i id=3></i><i id=4></i><i id=5></i></div>", "i:nth-child(-n+3)", "1 2 3"},
  {"<div><i id=1></i><i id=2></i><i id=3></i></div>", "i:nth-child(0n+0), i:nth-child(-2)", ""},
  {"<div><i id=1></i><i id=2></i></div>", "i:nth-child(-n-2147483647)", ""},
  {"<div><i id=1></i><i id=2></i></div>", "i:nth-child(n-2147483648)", "1 2"},
  {"<div><i id=1></i><i id=2></i></div>", "i:nth-child(2147483647n-2147483648)", ""},
  {"<div><i id=1></i><i id=2></i></div>", "i:nth-child(-2147483648n+2147483647)", ""},
  {"<div><i id=1></i><i id=2></i><i id=3></i></div>", "i:nth-last-child(odd)", "1 3"},
  {"<div><i id=1 class=x></i><i id=2 class=y></i><i id=3 class=x></i></div>", ":nth-child(2 of .x)", "3"},
  {"<div><i id=1 class=x></i><i id=2 class=y></i><i id=3 class=x></i></div>", ":nth-last-child(1 of .x)", "3"},
  {"<div><b></b><i id=1></i><b></b><i id=2></i></div>", "i:nth-of-type(2), b:nth-last-of-type(2)", "b 2"},
  {"<i id=1 class=b></i><i id=2 class=c></i><i id=3 class=\"b c\"></i><i id=4></i>", "i:not(.b, .c)", "4"},
  {"<i id=1 class=b></i><i id=2 class=c></i><i id=3></i>", "i:is(.b):is(.c)", "1 2"},
  {"<i id=1 class=b></i><i id=2 class=c></i><i id=3></i>", "i:where(.b, .c)", "1 2"},
  {"<i id=1></i><i id=2></i>", "i:not(:first-child)", "2"},
  // :has
  {"<div id=a><span></span></div><div id=b><p><span></span></p></div>", "div:has(> span)", "a"},
  {"<div id=a><span></span></div><div id=b><p><span></span></p></div>", "div:has(span)", "a b"},
  {"<div id=a><p id=b><span></span></p></div>", "p:has(div span)", "b"},   // the div may be an ancestor of p
  {"<div id=a><p id=b><span></span></p></div>", "div:has(:scope > p > span)", "a"},
  {"<p id=a></p><i></i><p id=b></p>", "p:has(+ i)", "a"},
  {"<p id=a></p><i></i><p id=b></p>", "p:has(~ p)", "a"},
  {"<p id=a></p><i id=b></i>", ":has(+)", "head a"},
  {"<div id=a><i class=x></i></div><div id=b></div>", "div:has(.x), div:has(#nothing)", "a"},
  {"<div id=a><div id=b><i></i></div></div>", "div:has(div i)", "a b"},
  {"<div id=a><div id=b><i></i></div></div>", "div:not(:has(div))", "b"},
};
// clang-format on

TEST(SelectorMatching, QuerySelectorAllTable) {
  for (const Case& c : cases) {
    // A new store and cache for each row, so equal ids in different rows never meet and no row
    // depends on an earlier one.
    Doc doc(c.markup);
    EXPECT_EQ(doc.all(c.selector), c.expected) << c.selector << " on " << c.markup;
  }
}

TEST(SelectorQueries, RootIsExcludedAndClosestIncludesItself) {
  // build applies none of the HTML parsing rules, so the p inside a p stays nested: a holds b, and
  // c is the sibling of a.
  Doc doc("<p id=a><p id=b></p></p><p id=c></p>");
  const NodeId a = doc.by_id("a");
  // The root a is a p too but is left out of its own results; the next line shows the same for a
  // lookup by id.
  EXPECT_EQ(doc.all("p", a), "b");
  EXPECT_EQ(doc.all("#a", a), "");
  EXPECT_EQ(doc.closest_of("a", "p"), "a");
  // b itself fails because its parent is a, not body. The walk then moves up to a, which is a
  // child of body.
  EXPECT_EQ(doc.closest_of("b", "body > p"), "a");
  EXPECT_EQ(doc.closest_of("b", "section"), "null");
  EXPECT_EQ(doc.first("p"), "a");
  EXPECT_EQ(doc.first("p", a), "b");
  // b has no siblings, so the first p that follows another p under the same parent is c.
  EXPECT_EQ(doc.first("p ~ p"), "c");
}

TEST(SelectorQueries, Scope) {
  Doc doc("<ul id=u><li id=1><li id=2></li></li><li id=3></li></ul>");
  const NodeId u = doc.by_id("u");
  // In a query :scope stands for the root. Element 2 is an li as well, but its parent is 1, so
  // only 1 and 3 qualify below.
  EXPECT_EQ(doc.first(":scope > li", u), "1");
  EXPECT_EQ(doc.all(":scope > li", u), "1 3");
  // Only the root could match a lone :scope, and the root is never among its own results.
  EXPECT_EQ(doc.first(":scope", u), "null");
  EXPECT_EQ(doc.all(":scope > body", doc.store.document_element()), "body");
  EXPECT_EQ(doc.all(":scope > html"), "html");  // a lone :scope names the document node itself
  // matches_selector takes no separate root, so :scope is the tested node itself, whether that is
  // an element or the document.
  EXPECT_TRUE(doc.matches(u, ":scope"));
  EXPECT_TRUE(doc.matches(doc.store.document(), ":scope"));
  EXPECT_TRUE(doc.matches(NodeId{999999, 1}, ":scope"));  // not validated
  EXPECT_FALSE(doc.matches(NodeId{999999, 1}, "*"));
  EXPECT_FALSE(doc.matches(NodeId{1, 2}, "html"));
  EXPECT_FALSE(doc.matches(doc.store.document(), "*"));
  EXPECT_TRUE(doc.matches(doc.by_id("2"), "ul :scope"));
  // This would need an ancestor that is also the scope, but the scope is the single node being
  // tested.
  EXPECT_FALSE(doc.matches(doc.by_id("2"), ":scope :scope"));
  // The scope stays the node closest started from, so the walk succeeds at its first step.
  EXPECT_EQ(doc.closest_of("2", ":scope"), "2");
}

TEST(SelectorQueries, InvalidRoots) {
  Doc doc("<div id=x><p></p></div>");
  // An index far beyond the few nodes of this store. Whether a query reports it depends on the
  // candidates: a selector whose index list is empty is answered without an error.
  const NodeId stale{4000000, 1};
  const std::string invalid = "error: invalid node id NodeId { index: 4000000, generation: 1 }";
  EXPECT_EQ(doc.first("#none", stale), "null");  // empty candidate list: the root is never looked at
  EXPECT_EQ(doc.all(".none", stale), "");
  EXPECT_EQ(doc.all("section", stale), "");
  // The id x exists, so there is a candidate to place under the root, and now the stale id is
  // reported.
  EXPECT_EQ(doc.first("#x", stale), invalid);
  EXPECT_EQ(doc.all("p", stale), invalid);
  EXPECT_EQ(doc.first("div p", stale), invalid);
  EXPECT_EQ(doc.all("*", stale), invalid);
  // A tag with a class is answered from the class list when it is shorter, but
  // the tag list still decides between null and the error.
  EXPECT_EQ(doc.first("div.none", stale), invalid);
  EXPECT_EQ(doc.all("p.none.other", stale), invalid);
  // No section exists, so the tag list is empty and the answer is an empty result, unlike div.none
  // above, where the store does hold a div.
  EXPECT_EQ(doc.all("section.none", stale), "");
  EXPECT_EQ(doc.all(":not(", stale), "error: unsupported selector `:not(`");  // the selector is reported first
  auto c = closest(doc.store, doc.cache, stale, "p");
  ASSERT_FALSE(c);
  EXPECT_EQ("error: " + to_message(c.error()), invalid);
  // An empty selector is reported ahead of the stale node, like the unsupported one above.
  EXPECT_EQ(closest(doc.store, doc.cache, stale, "").error(), SelectorError::empty());
}

TEST(SelectorQueries, DetachedAndTemplateContentsStayOut) {
  Doc doc("<p id=in class=k></p><template id=t><p id=tpl class=k></p></template>");
  // Shares id and class with the p in the tree. If detached nodes leaked into the results, the
  // queries below would give "in in" instead of "in".
  const NodeId detached = doc.store.create_element("p");
  ASSERT_TRUE(doc.store.set_attribute(detached, "class", "k"));
  ASSERT_TRUE(doc.store.set_attribute(detached, "id", "in"));
  const NodeId fragment = doc.store.create_document_fragment();
  const NodeId inside = doc.store.create_element("p");
  ASSERT_TRUE(doc.store.append_child(fragment, inside));
  // One selector for each kind of lookup: tag, class, id, tag with class, universal, descendant
  // and negation. None may reach into the template's content.
  for (std::string_view selector : {"p", ".k", "#in", "p.k", "*", "body p", "p:not(.x)"})
    EXPECT_EQ(doc.all(selector).find("tpl"), std::string::npos) << selector;
  EXPECT_EQ(doc.all("p"), "in");
  EXPECT_EQ(doc.all(".k"), "in");
  EXPECT_EQ(doc.all("#in"), "in");
  // With the named elements excluded, a single p remains, so this also shows that nothing
  // unexpected is in the tree.
  EXPECT_EQ(doc.all("*:not(html, head, body, template)"), "in");
  EXPECT_EQ(doc.first("#in"), "in");
  // The p hangs under the content fragment and not under the template element, so :has finds no
  // descendant.
  EXPECT_FALSE(doc.matches(doc.by_id("t"), ":has(p)"));
  // The fragment is a root of its own: queries on it see its children only.
  EXPECT_EQ(doc.all("p", fragment), "p");
  EXPECT_EQ(doc.all(":scope > p", fragment), "p");
  const NodeId content = doc.store.element_data(doc.by_id("t"))->template_content.value();
  // Started from the content fragment itself, the same class query finds tpl and no longer sees
  // the p in the body.
  EXPECT_EQ(doc.all(".k", content), "tpl");
}

TEST(SelectorQueries, IndexListNamingANodeTwice) {
  Doc doc("<i id=a></i><b></b>");
  // The b has no id yet, so by_id cannot find it; it is taken from the tag index instead.
  const NodeId b = doc.store.element_data(doc.by_id("a")) ? doc.store.indexed_elements_by_tag_name("b")[0] : NodeId{};
  ASSERT_TRUE(doc.store.set_attribute(b, "id", "dup"));
  // The store keeps attribute names case-sensitive, so this adds a second attribute instead of
  // replacing the first, and the index lists the same node under "dup" twice.
  ASSERT_TRUE(doc.store.set_attribute(b, "ID", "dup"));  // also the id attribute for the index
  ASSERT_EQ(StoreInternals::indexed_elements_by_id(doc.store, "dup").size(), 2u);
  // The node must still come out once, both for the id alone and for the id combined with a tag.
  EXPECT_EQ(doc.all("#dup"), "dup");
  EXPECT_EQ(doc.all("b#dup"), "dup");
}

TEST(SelectorQueries, CacheKeepsSuccessesOnly) {
  Doc doc("<p></p>");
  EXPECT_EQ(doc.all("p"), "p");
  EXPECT_EQ(doc.all("p"), "p");
  // The cache key is the selector text as written, so the leading space makes a second entry
  // although the result is the same. The repeated "p" above added none.
  EXPECT_EQ(doc.all(" p"), "p");
  EXPECT_EQ(doc.cache.size(), 2u);
  EXPECT_TRUE(doc.cache.contains(" p"));
  // The second round shows that a failed selector gives the same error again and is still not
  // stored.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(doc.all("p:hover"), "error: unsupported selector `p:hover`");
    EXPECT_EQ(doc.first("  "), "error: selector cannot be empty");
  }
  EXPECT_EQ(doc.cache.size(), 2u);
  EXPECT_FALSE(doc.cache.contains("p:hover"));
}

TEST(SelectorQueries, MutationIsSeenWithoutInvalidation) {
  Doc doc("<p id=a class=x></p>");
  EXPECT_EQ(doc.all(".x"), "a");
  ASSERT_TRUE(doc.store.set_attribute(doc.by_id("a"), "class", "y"));
  // The selector comes from the cache this time, but what is cached is the parsed form and not the
  // matches, so the changed class shows at once.
  EXPECT_EQ(doc.all(".x"), "");
  EXPECT_EQ(doc.all(".y"), "a");
}

// A chain a million elements deep: walks, chain matching and :has loop.
TEST(SelectorQueries, MillionDeepChain) {
  DocumentStore store = DocumentStore::make();
  SelectorCache cache;
  constexpr int depth = 1000000;
  // The chain is built from the bottom up: each new div takes the chain so far as its child, and
  // the whole is attached to the body last. It ends as depth - 1 divs around one span.
  NodeId top = store.create_element("span");
  const NodeId deepest = top;
  for (int i = 1; i < depth; ++i) {
    const NodeId parent = store.create_element("div");
    ASSERT_TRUE(store.append_child(parent, top).has_value());
    top = parent;
  }
  ASSERT_TRUE(store.append_child(store.body(), top));
  auto all = query_selector_all(store, cache, store.document(), "div > div");
  ASSERT_TRUE(all);
  // Of the 999999 divs, the top one has the body as its parent, which leaves 999998.
  EXPECT_EQ(all->size(), static_cast<std::size_t>(depth - 2));
  EXPECT_EQ(query_selector_all(store, cache, store.document(), "div > span").value().size(), 1u);
  EXPECT_EQ(query_selector(store, cache, store.document(), "body div span").value(), deepest);
  EXPECT_TRUE(matches_selector(store, cache, deepest, "html body div span").value());
  // Fails only after every ancestor of the deepest node has been tried, so it covers the full walk
  // upwards.
  EXPECT_FALSE(matches_selector(store, cache, deepest, "section span").value());
  EXPECT_FALSE(matches_selector(store, cache, deepest, "div > section > span").value());
  EXPECT_EQ(closest(store, cache, deepest, "body > div").value(), top);
  // From the top of the chain, :has must go down to the very last element to find the span.
  EXPECT_TRUE(matches_selector(store, cache, top, ":has(span)").value());
  EXPECT_TRUE(matches_selector(store, cache, top, ":has(div > span)").value());
  // One-compound selectors take the index path: a million candidates, each deep.
  EXPECT_EQ(query_selector_all(store, cache, store.document(), "div").value().size(),
            static_cast<std::size_t>(depth - 1));
  // The result is in document order, so the first div is the outermost one, although it was
  // created last.
  EXPECT_EQ(query_selector(store, cache, store.document(), "div").value(), top);
  EXPECT_EQ(query_selector(store, cache, top, "span").value(), deepest);
}

TEST(SelectorMatching, LongChainsAndBacktracking) {
  // Backtracking must try other ancestors: the nearest "a" is not the one that completes "a > b c".
  Doc doc("<a><b><a><x><c id=t></c></x></a></b></a>");
  EXPECT_EQ(doc.all("a > b c"), "t");
  // Uses up every a and b above the c, so there is just one way to assign them.
  EXPECT_EQ(doc.all("a > b > a c"), "t");
  // The b and the x are ancestors of c, not siblings; the sibling combinators must not accept
  // them.
  EXPECT_EQ(doc.all("b ~ c, x + c"), "");
  // A chain far longer than any tree: one frame per step, no recursion.
  std::string chain;
  // Asks for 200000 ancestors where c has six, so the chain cannot match.
  for (int i = 0; i < 200000; ++i) chain += "* ";
  chain += "c";
  EXPECT_EQ(doc.all(chain), "");
  // Exactly as many steps as the tree has: the five stars are body, a, b, a and x.
  EXPECT_EQ(doc.all("html * * * * * c"), "t");
}

}  // namespace
}  // namespace nc
