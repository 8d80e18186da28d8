// bench_sort_order: time per node of sort_nodes_in_document_order.
//
//   bench_sort_order [--max N] [--seconds S]
//
// For growing n (1e3, 1e4, ... up to N, default 1e6) and four tree shapes, sorts
// a list of n index hits under the document node, once already in document order
// (as the indexes hand out parsed elements) and once shuffled, and prints
// nanoseconds per node for each. Shapes:
//   page    a tree of fanout 8 created in document order, as parsed; hits: every element
//   sparse  the same with 10 n elements; hits: every 10th element in document order
//   chain   n elements nested one inside the other; hits: every element
//   wide    n sibling elements under body; hits: every element
// Each figure is the mean over repeated sorts of fresh copies of the list until S
// seconds (default 0.3) have passed; copying the list is not timed. The last
// column reads each hit's slot once, in list order: the memory floor of any
// O(n) pass over the same hits. An ordered list whose cost per node stays flat
// as n grows, or grows only with that floor, is the O(n) pre-pass at work.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/document_store.h"

namespace {

using nc::DocumentStore;
using nc::NodeId;
using Clock = std::chrono::steady_clock;

struct Fixture {
  DocumentStore store = DocumentStore::make();
  std::vector<NodeId> hits;  // in document order
};

void must(bool ok) {
  if (!ok) {
    std::fprintf(stderr, "bench_sort_order: a store operation failed\n");
    std::exit(1);
  }
}

std::vector<NodeId> elements_in_order(const DocumentStore& s) {
  std::vector<NodeId> out = *s.document_order_by_filter(s.body(), 0x1);
  out.erase(out.begin());  // body itself
  return out;
}

// A complete tree of fanout 8 (the last level cut short), each element holding
// one text node, created in document order as a parser creates them.
void build_page(Fixture& f, std::size_t elements) {
  std::size_t levels = 1;
  for (std::size_t full = 8; full < elements; full *= 8) ++levels;
  struct Open {
    NodeId node;
    std::size_t level;
    int children_left;
  };
  std::vector<Open> open{{f.store.body(), 0, 8}};
  for (std::size_t made = 0; made < elements;) {
    Open& top = open.back();
    if (top.children_left == 0) {
      open.pop_back();
      continue;
    }
    --top.children_left;
    const NodeId el = f.store.create_element("div");
    must(f.store.append_child(top.node, el).has_value());
    must(f.store.append_child(el, f.store.create_text("t")).has_value());
    ++made;
    const std::size_t level = top.level + 1;
    open.push_back({el, level, level < levels ? 8 : 0});
  }
}

Fixture make(const std::string& shape, std::size_t n) {
  Fixture f;
  if (shape == "page") {
    build_page(f, n);
    f.hits = elements_in_order(f.store);
  } else if (shape == "sparse") {
    build_page(f, n * 10);
    const std::vector<NodeId> all = elements_in_order(f.store);
    for (std::size_t i = 0; i < all.size(); i += 10) f.hits.push_back(all[i]);
  } else if (shape == "chain") {
    NodeId parent = f.store.body();
    for (std::size_t i = 0; i < n; ++i) {
      const NodeId el = f.store.create_element("i");
      must(f.store.append_child(parent, el).has_value());
      f.hits.push_back(parent = el);
    }
  } else {  // wide
    for (std::size_t i = 0; i < n; ++i) {
      const NodeId el = f.store.create_element("li");
      must(f.store.append_child(f.store.body(), el).has_value());
      f.hits.push_back(el);
    }
  }
  return f;
}

double ns_per_node(const Fixture& f, const std::vector<NodeId>& input, double seconds) {
  const std::vector<NodeId> expected = f.hits;
  double total = 0;
  std::size_t runs = 0;
  std::vector<NodeId> list;
  while (total < seconds * 1e9 || runs < 2) {
    list = input;
    const auto start = Clock::now();
    const auto status = f.store.sort_nodes_in_document_order(f.store.document(), list);
    total += static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    ++runs;
    must(status.has_value() && list == expected);
  }
  return total / static_cast<double>(runs) / static_cast<double>(input.size());
}

// The memory floor: one read of each hit's slot, in list order.
double touch_ns_per_node(const Fixture& f, double seconds) {
  double total = 0;
  std::size_t runs = 0;
  volatile std::uint64_t sink = 0;
  while (total < seconds * 1e9 || runs < 2) {
    const auto start = Clock::now();
    std::uint64_t sum = 0;
    for (const NodeId n : f.hits) sum += f.store.slot(n).parent;
    total += static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    sink = sink + sum;
    ++runs;
  }
  return total / static_cast<double>(runs) / static_cast<double>(f.hits.size());
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t max_n = 1'000'000;
  double seconds = 0.3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--max")) max_n = std::strtoull(argv[i + 1], nullptr, 10);
    else if (!std::strcmp(argv[i], "--seconds")) seconds = std::strtod(argv[i + 1], nullptr);
  }
  std::printf("%-7s %9s %14s %14s %14s\n", "shape", "n", "ordered ns/n", "shuffled ns/n", "one read ns/n");
  std::mt19937 rng(1);
  for (const char* shape : {"page", "sparse", "chain", "wide"}) {
    for (std::size_t n = 1000; n <= max_n; n *= 10) {
      const Fixture f = make(shape, n);
      std::vector<NodeId> shuffled = f.hits;
      std::shuffle(shuffled.begin(), shuffled.end(), rng);
      const double ordered = ns_per_node(f, f.hits, seconds);
      const double mixed = ns_per_node(f, shuffled, seconds);
      const double floor = touch_ns_per_node(f, seconds / 4);
      std::printf("%-7s %9zu %14.2f %14.2f %14.2f\n", shape, f.hits.size(), ordered, mixed, floor);
      std::fflush(stdout);
    }
  }
  return 0;
}
