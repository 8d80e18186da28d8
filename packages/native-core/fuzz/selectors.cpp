// Fuzz target: the selector parser and matcher on arbitrary selector texts against a
// small fixed document. The four queries must agree with each other: querySelectorAll
// gives descendants of the root in document order, each once; querySelector its first;
// an element is in the list exactly when matchesSelector holds for it (texts without
// :scope, whose meaning moves with the scope); closest is the nearest inclusive ancestor
// that matches; and all of them fail alike when the text does not parse.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "parser/document_parser.h"
#include "query/queries.h"

namespace {

constexpr std::string_view page =
    "<!DOCTYPE html><html lang=en><head><title>t</title><style>p{}</style></head><body class='a b'>"
    "<div id=main class=c data-x='1 2' title=Hello><p class=c>one <b>two</b> <i id=x>three</i></p>"
    "<ul><li>1<li class=odd>2<li><a href='#'>3</a><li lang=en-US>4</ul>"
    "<table><tr><td>a<td>b</tr><tr><th>c</th></tr></table></div>"
    "<form id=f><input type=checkbox checked><input disabled name=n value=v><select><option selected>o"
    "<option>p</select><textarea>t</textarea><button>b</button></form>"
    "<section><h1>h</h1><p></p><p>x</p><span></span><span lang=fr>y</span><!--c--></section>"
    "<template id=tp><p class=c>inside</p></template><svg><circle r=1></circle></svg></body></html>";

const nc::DocumentStore& document() {
  static const nc::DocumentStore store = std::move(*nc::parser::parse_html_document(page));
  return store;
}

bool mentions_scope(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("scope") != std::string::npos || lower.find('\\') != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nc::DocumentStore& store = document();
  nc::fuzz::Input in(data, size);
  const std::uint32_t root_choice = in.byte();
  const std::string text(in.rest());
  nc::SelectorCache cache;

  // Preorder of the document: position of every node.
  std::vector<nc::NodeId> order;
  (void)nc::visit_descendants(store, store.document(), [&](nc::NodeId id) { order.push_back(id); });
  std::vector<std::int64_t> position(store.slot_count(), -1);
  for (std::size_t i = 0; i < order.size(); ++i) position[order[i].index] = static_cast<std::int64_t>(i);

  const nc::NodeId root = root_choice % 4 == 0 ? store.document() : order[root_choice % order.size()];
  auto all = nc::query_selector_all(store, cache, root, text);
  auto first = nc::query_selector(store, cache, root, text);
  auto matches_root = nc::matches_selector(store, cache, root, text);
  NC_FUZZ_CHECK(all.has_value() == first.has_value() && all.has_value() == matches_root.has_value(),
                "queries disagree about whether the text parses: " + text);
  if (!all) {
    NC_FUZZ_CHECK(nc::to_message(all.error()) == nc::to_message(first.error()), "different errors for " + text);
    return 0;
  }
  const std::vector<nc::NodeId>& list = *all;
  NC_FUZZ_CHECK(first.value() == (list.empty() ? std::nullopt : std::optional(list.front())),
                "querySelector is not the first of querySelectorAll: " + text);
  std::vector<nc::NodeId> below;  // descendants of root in document order
  (void)nc::visit_descendants(store, root, [&](nc::NodeId id) { below.push_back(id); });
  for (std::size_t i = 0; i < list.size(); ++i) {
    NC_FUZZ_CHECK(store.is_element(list[i]), "a match that is not an element: " + text);
    NC_FUZZ_CHECK(std::find(below.begin(), below.end(), list[i]) != below.end(), "a match outside the root: " + text);
    if (i > 0) NC_FUZZ_CHECK(position[list[i - 1].index] < position[list[i].index], "matches out of order: " + text);
  }
  if (mentions_scope(text)) return 0;
  for (nc::NodeId id : below) {
    if (!store.is_element(id)) continue;
    auto m = nc::matches_selector(store, cache, id, text);
    NC_FUZZ_CHECK(m.has_value(), "matchesSelector fails after querySelectorAll parsed: " + text);
    const bool listed = std::find(list.begin(), list.end(), id) != list.end();
    NC_FUZZ_CHECK(*m == listed,
                  "matchesSelector and querySelectorAll disagree at slot " + std::to_string(id.index) + ": " + text);
    // closest: the nearest inclusive ancestor element that matches.
    std::optional<nc::NodeId> expected;
    for (std::uint32_t a = id.index; a != nc::no_slot; a = store.slot(a).parent) {
      const nc::NodeId aid = nc::id_at(a);
      if (store.is_element(aid) && *nc::matches_selector(store, cache, aid, text)) {
        expected = aid;
        break;
      }
    }
    auto c = nc::closest(store, cache, id, text);
    NC_FUZZ_CHECK(c.has_value() && *c == expected, "closest is not the nearest matching ancestor: " + text);
  }
  return 0;
}
