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

TEST(TextInterner, TextsOfEveryLengthClassCompareExactly) {
  // Texts of 1-3, 4-7, 8-16 and 17+ bytes that differ only in their middle byte.
  StringArena arena;
  TextInterner interner;
  for (std::size_t n : {3u, 5u, 7u, 9u, 12u, 16u, 17u, 40u, 256u}) {
    std::string x(n, 'x'), y(n, 'x');
    y[n / 2] = 'y';
    const StringRef rx = interner.add(arena, x);
    const StringRef ry = interner.add(arena, y);
    EXPECT_NE(rx.start(), ry.start()) << n;
    EXPECT_EQ(arena.view(interner.add(arena, y)), y) << n;
    EXPECT_EQ(interner.add(arena, x).start(), rx.start()) << n;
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
  StringArena arena;
  TextInterner interner;
  const StringRef fresh = interner.add(arena, texts[7]);
  EXPECT_EQ(arena.view(fresh), texts[7]);
  EXPECT_EQ(fresh.start(), StringRef(0, 0, 0).start()) << "the first text of a new arena";
  expect_shared(interner, arena, std::vector<std::string>(texts.begin(), texts.begin() + 5000));
  expect_shared(interner, arena, distinct_texts(5000, "w"));
}

}  // namespace
}  // namespace nc
