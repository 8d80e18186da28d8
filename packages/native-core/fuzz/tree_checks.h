// tree_checks.h: the check of a recorded tree that the HTML fuzz targets share: every child
// chain doubly linked and agreeing with parent links, no cycles, children only where a
// node can hold them, template contents as detached fragments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "tree/recording_sink.h"

namespace nc::fuzz {

// Goes over the sink's nodes twice by handle, reading them without changing anything. The first
// pass tests each node's own links, then follows its child chain and compares each child's links
// with the node it was reached from. Those tests are local: two elements that are each the other's
// only child satisfy them all. The second pass therefore climbs the parent links to find such
// rings.
inline void check_tree(const html::testing::RecordingSink& sink) {
  using RecordingSink = html::testing::RecordingSink;
  using Kind = RecordingSink::Kind;
  constexpr auto none = RecordingSink::none;
  const std::size_t count = sink.node_count();
  auto in_range = [&](RecordingSink::Handle h) { return h == none || h < count; };
  std::vector<std::uint8_t> is_contents(count, 0);
  for (RecordingSink::Handle h = 0; h < count; ++h) {
    const auto& n = sink.node(h);
    const std::string at = " at node " + std::to_string(h);
    NC_FUZZ_CHECK(in_range(n.parent) && in_range(n.first_child) && in_range(n.last_child) && in_range(n.prev) &&
                      in_range(n.next) && in_range(n.contents),
                  "link out of range" + at);
    NC_FUZZ_CHECK((n.first_child == none) == (n.last_child == none), "first/last child disagree" + at);
    if (n.parent == none) NC_FUZZ_CHECK(n.prev == none && n.next == none, "root with siblings" + at);
    if (n.first_child != none)
      NC_FUZZ_CHECK(n.kind == Kind::Document || n.kind == Kind::Element || n.kind == Kind::Fragment,
                    "children under a leaf" + at);
    RecordingSink::Handle prev = none;
    std::size_t steps = 0;
    for (auto c = n.first_child; c != none; prev = c, c = sink.node(c).next) {
      // A chain without repeats has at most `count` nodes, so a longer walk must have met one
      // twice; this also bounds the loop.
      NC_FUZZ_CHECK(++steps <= count, "cycle in a child chain" + at);
      NC_FUZZ_CHECK(sink.node(c).parent == h, "child whose parent differs" + at);
      NC_FUZZ_CHECK(sink.node(c).prev == prev, "previous-sibling link differs" + at);
      NC_FUZZ_CHECK(sink.node(c).kind != Kind::Document, "document as a child" + at);
      if (sink.node(c).kind == Kind::Doctype) NC_FUZZ_CHECK(n.kind == Kind::Document, "doctype below an element" + at);
    }
    // For a childless node `prev` is still `none`, which `last_child` must then be too.
    NC_FUZZ_CHECK(prev == n.last_child, "last-child link differs" + at);
    if (n.contents != none) {
      NC_FUZZ_CHECK(n.kind == Kind::Element, "contents on a non-element" + at);
      const auto& c = sink.node(n.contents);
      NC_FUZZ_CHECK(c.kind == Kind::Fragment && c.parent == none, "template contents not a detached fragment" + at);
      // The old value is tested: the first owner of a fragment reads 0 and passes, a second reads
      // 1 and fails.
      NC_FUZZ_CHECK(!is_contents[n.contents]++, "template contents shared" + at);
    }
  }
  // No cycle through parent links: walk up from every node, marking finished paths.
  std::vector<std::uint8_t> state(count, 0);
  for (RecordingSink::Handle h = 0; h < count; ++h) {
    auto n = h;
    while (n != none && state[n] == 0) {
      state[n] = 1;
      n = sink.node(n).parent;
    }
    // Stopping on a 1 means the climb met its own path: with parents 4 -> 5 -> 4, starting at 4
    // marks both and returns to 4.
    NC_FUZZ_CHECK(n == none || state[n] == 2, "cycle through parent links at node " + std::to_string(n));
    // Marking the path finished lets later climbs stop there, so no node is climbed through twice.
    for (n = h; n != none && state[n] == 1; n = sink.node(n).parent) state[n] = 2;
  }
}

}  // namespace nc::fuzz
