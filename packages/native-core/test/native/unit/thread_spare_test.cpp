// The per-thread spare sets of the parser (html/thread_spare.h): what is given back comes
// back emptied with its capacity, a set over the cap is dropped, a parse nested in
// another starts from empty containers, and owners do not share sets.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "html/thread_spare.h"
#include "node/retention.h"

namespace {

struct Owner {
  std::string text;
  std::vector<int> numbers;
  auto spares() { return std::tie(text, numbers); }
};
struct OtherOwner {
  std::string text;
  std::vector<int> numbers;
  auto spares() { return std::tie(text, numbers); }
};

TEST(ThreadSpare, GivenBackSetReturnsEmptiedWithItsCapacity) {
  Owner first;
  html::ThreadSpare<Owner>::take(first.spares());
  first.text.assign(5000, 'x');
  first.numbers.assign(3000, 7);
  const std::size_t text_capacity = first.text.capacity();
  html::ThreadSpare<Owner>::give_back(first.spares());
  // Moved out, not copied: the giver holds nothing afterwards.
  EXPECT_LT(first.text.capacity(), text_capacity);
  EXPECT_EQ(first.numbers.capacity(), 0u);

  Owner second;
  html::ThreadSpare<Owner>::take(second.spares());
  EXPECT_TRUE(second.text.empty());
  EXPECT_TRUE(second.numbers.empty());
  EXPECT_EQ(second.text.capacity(), text_capacity);
  EXPECT_GE(second.numbers.capacity(), 3000u);

  // Taken while `second` holds the set: empty containers, and nothing for another owner.
  Owner nested;
  html::ThreadSpare<Owner>::take(nested.spares());
  EXPECT_EQ(nested.numbers.capacity(), 0u);
  OtherOwner other;
  html::ThreadSpare<OtherOwner>::take(other.spares());
  EXPECT_EQ(other.numbers.capacity(), 0u);
  html::ThreadSpare<Owner>::give_back(nested.spares());
  html::ThreadSpare<Owner>::give_back(second.spares());
}

TEST(ThreadSpare, SetOverTheCapIsFreed) {
  Owner held;  // whatever an earlier test left
  html::ThreadSpare<Owner>::take(held.spares());
  Owner big;
  big.numbers.reserve(nc::retention::parser_spare_set_bytes / sizeof(int) + 1);
  html::ThreadSpare<Owner>::give_back(big.spares());
  Owner after;
  html::ThreadSpare<Owner>::take(after.spares());
  EXPECT_EQ(after.numbers.capacity(), 0u);
}

}  // namespace
