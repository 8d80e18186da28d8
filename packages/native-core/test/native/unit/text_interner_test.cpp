// The text interner: repeats share one copy, through table growth and across parses that
// reuse the thread's table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/text_interner.h"

namespace nc {
namespace {

std::vector<std::string> distinct_texts(std::size_t count, const std::string& prefix) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// Adds every text, then adds each again: the second round must find the first copies.
void expect_shared(TextInterner& interner, StringArena& arena, const std::vector<std::string>& texts) {
  std::vector<StringRef> first;
  for (const std::string& t : texts) first.push_back(interner.add(arena, t));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const StringRef again = interner.add(arena, texts[i]);
    ASSERT_EQ(again.start(), first[i].start()) << texts[i];
    ASSERT_EQ(arena.view(again), texts[i]);
  }
}

TEST(TextInterner, RepeatsShareOneCopyAndPrefixesStayApart) {
  StringArena arena;
  TextInterner interner;
  const StringRef a = interner.add(arena, "\n    ");
  const StringRef b = interner.add(arena, "\n    ");
  const StringRef c = interner.add(arena, "\n   ");  // same bytes as a prefix of a, not the same text
  const StringRef d = interner.add(arena, "ab");
  const StringRef e = interner.add(arena, "ba");
  EXPECT_EQ(a.start(), b.start());
  EXPECT_NE(a.start(), c.start());
  EXPECT_EQ(arena.view(c), "\n   ");
  EXPECT_NE(d.start(), e.start());
  EXPECT_EQ(arena.view(e), "ba");
}

TEST(TextInterner, TextsDifferingInAnyOneByteStayApart) {
  // Short texts are compared through words read at overlapping offsets: a byte that no
  // word covered would make two different texts share. Every length up to 40 (past the
  // short forms), with the difference at every position.
  StringArena arena;
  TextInterner interner;
  for (std::size_t n : {1u,  2u,  3u,  4u,  5u,  6u,  7u,  8u,  9u,  10u, 11u,  12u, 13u,
                        14u, 15u, 16u, 17u, 18u, 24u, 31u, 32u, 33u, 40u, 255u, 256u}) {
    const std::string x(n, 'x');
    const StringRef rx = interner.add(arena, x);
    for (std::size_t at = 0; at < n; ++at) {
      std::string y = x;
      y[at] = 'y';
      const StringRef ry = interner.add(arena, y);
      ASSERT_NE(rx.start(), ry.start()) << n << " " << at;
      ASSERT_EQ(arena.view(ry), y) << n << " " << at;
      ASSERT_EQ(interner.add(arena, y).start(), ry.start()) << n << " " << at;
    }
    ASSERT_EQ(interner.add(arena, x).start(), rx.start()) << n;
  }
}

TEST(TextInterner, EverySingleByteSharesItsOwnCopy) {
  StringArena arena;
  TextInterner interner;
  std::vector<StringRef> first;
  for (int b = 0; b < 256; ++b) first.push_back(interner.add(arena, std::string(1, static_cast<char>(b))));
  for (int b = 0; b < 256; ++b) {
    const std::string text(1, static_cast<char>(b));
    const StringRef again = interner.add(arena, text);
    ASSERT_EQ(again.start(), first[b].start()) << b;
    ASSERT_EQ(arena.view(again), text) << b;
  }
}

TEST(TextInterner, FindsEveryTextAfterTheTableGrows) {
  StringArena arena;
  TextInterner interner;
  expect_shared(interner, arena, distinct_texts(20000, "t"));
}

TEST(TextInterner, ALaterParseNeverSeesAnEarlierParsesTexts) {
  // A large parse leaves the thread's table large and full of its entries; a later parse
  // must take them for free slots, never for its own texts.
  const std::vector<std::string> texts = distinct_texts(30000, "v");
  {
    StringArena arena;
    TextInterner interner;
    expect_shared(interner, arena, texts);
  }
  {
    StringArena arena;
    TextInterner interner;
    (void)interner.add(arena, "\n");
    (void)interner.add(arena, "x");
  }
  StringArena arena;
  TextInterner interner;
  const StringRef fresh = interner.add(arena, texts[7]);
  EXPECT_EQ(arena.view(fresh), texts[7]);
  EXPECT_EQ(fresh.start(), StringRef(0, 0, 0).start()) << "the first text of a new arena";
  const StringRef newline = interner.add(arena, "\n");
  EXPECT_EQ(arena.view(newline), "\n");
  EXPECT_NE(newline.start(), fresh.start()) << "a single byte of an earlier parse";
  EXPECT_EQ(interner.add(arena, "\n").start(), newline.start());
  expect_shared(interner, arena, std::vector<std::string>(texts.begin(), texts.begin() + 5000));
  expect_shared(interner, arena, distinct_texts(5000, "w"));
}

TEST(TextInterner, SmallParsesAfterALargeOneStillShareAndCanGrowAgain) {
  // A large parse leaves the table at its largest; the small parses after it get a
  // smaller one, which must still find every text and grow again for a large page.
  auto parse = [](const std::vector<std::string>& texts) {
    StringArena arena;
    TextInterner interner;
    expect_shared(interner, arena, texts);
    EXPECT_EQ(arena.written_bytes(), [&] {
      std::size_t bytes = 0;
      for (const std::string& t : texts) bytes += t.size();
      return bytes;
    }()) << "each distinct text stored once";
  };
  parse(distinct_texts(30000, "big"));
  for (int i = 0; i < 12; ++i) parse(distinct_texts(100, "s" + std::to_string(i) + "-"));
  parse(distinct_texts(20000, "again"));
}

}  // namespace
}  // namespace nc
