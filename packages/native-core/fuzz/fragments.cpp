// Fuzz target: the fragment operations (set inner HTML, insert a fragment, replace a node
// with one, create one) on a tree built at random, with random targets, references,
// markup and context names; the store's link and index invariants after every step.
#include <cstdint>
#include <string>

#include "document/invariants.h"
#include "fuzz_input.h"
#include "parser/fragment_parser.h"
#include "serializer/serializer.h"

namespace {

constexpr const char* names[] = {
    "div",  "p",     "table",    "tr",     "td",      "template", "select",    "option",        "svg",
    "math", "title", "textarea", "script", "html",    "body",     "head",      "frameset",      "ul",
    "li",   "b",     "a",        "form",   "caption", "noscript", "plaintext", "foreignobject", ""};

std::string name(nc::fuzz::Input& in) {
  if (in.below(8) == 0) return in.text(8);  // any text at all as a context name
  return names[in.below(std::size(names))];
}

nc::NodeId any_node(nc::fuzz::Input& in, const nc::DocumentStore& store) {
  // Mostly live nodes; now and then one past the end.
  return nc::id_at(in.below(static_cast<std::uint32_t>(store.slot_count()) + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nc::fuzz::Input in(data, size);
  nc::DocumentStore store = nc::DocumentStore::make();
  // A random tree: elements, texts and comments hung under random nodes.
  for (std::uint32_t n = in.below(24); n > 0; --n) {
    nc::NodeId node;
    switch (in.below(4)) {
      case 0: node = store.create_text(in.text(6)); break;
      case 1: node = store.create_comment(in.text(4)); break;
      default: node = store.create_element(name(in)); break;
    }
    (void)store.append_child(any_node(in, store), node);
  }
  NC_FUZZ_CHECK_STORE(store);
  for (std::uint32_t step = 0; step < 8 && !in.empty(); ++step) {
    const nc::NodeId target = any_node(in, store);
    const std::string html = in.text(400);
    switch (in.below(5)) {
      case 0:
        (void)nc::parser::set_html_fragment(store, target, html, nc::parser::inner_html_context(store, target));
        break;
      case 1: (void)nc::parser::set_html_fragment(store, target, html, name(in)); break;
      case 2: {
        std::optional<nc::NodeId> reference;
        if (in.flag()) reference = any_node(in, store);
        (void)nc::parser::insert_html_fragment(store, target, reference, html, name(in));
        break;
      }
      case 3: (void)nc::parser::replace_with_html_fragment(store, target, html, name(in)); break;
      case 4: (void)nc::parser::create_html_fragment(store, html, name(in)); break;
    }
    NC_FUZZ_CHECK_STORE(store);
  }
  std::string out;
  NC_FUZZ_CHECK(nc::serializer::serialize_node_into(store, store.document(), out).has_value(), "serialize failed");
  return 0;
}
