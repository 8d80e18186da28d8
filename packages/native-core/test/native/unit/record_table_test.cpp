// The store's record tables: growth and trimming move the block, never the values.
#include <gtest/gtest.h>

#include <cstdint>

#include "document/record_table.h"

namespace nc {
namespace {

struct Pair {
  std::uint32_t a = 7;
  std::uint32_t b = 9;
};

TEST(RecordTable, PushingOwnRecordAcrossGrowthCopiesItFirst) {
  RecordTable<Pair> table;
  table.push_back(Pair{1, 2});
  // Each push at full capacity moves the block while `table[0]` is the argument.
  for (std::uint32_t i = 1; i < 5000; ++i) {
    table.push_back(table[i - 1]);
    table.back().a += 1;
  }
  ASSERT_EQ(table.size(), 5000u);
  for (std::uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(table[i].a, i + 1);
    ASSERT_EQ(table[i].b, 2u);
  }
}

TEST(RecordTable, ReserveAndTrimKeepValuesAndReportCapacity) {
  RecordTable<Pair> table;
  table.reserve(1000);
  EXPECT_EQ(table.capacity(), 1000u);
  for (std::uint32_t i = 0; i < 300; ++i) table.push_back(Pair{i, i * 2});
  table.reserve(10);  // never shrinks
  EXPECT_EQ(table.capacity(), 1000u);
  table.shrink_to_fit();
  EXPECT_EQ(table.capacity(), 300u);
  std::uint32_t sum = 0;
  for (const Pair& p : table) sum += p.b - 2 * p.a;
  EXPECT_EQ(sum, 0u);
  EXPECT_EQ(table[299].a, 299u);

  RecordTable<Pair> moved = std::move(table);
  EXPECT_EQ(moved.size(), 300u);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.capacity(), 0u);
  table.push_back(Pair{});  // a moved-from table is empty and usable
  EXPECT_EQ(table[0].a, 7u);
  moved = std::move(table);
  EXPECT_EQ(moved.size(), 1u);

  RecordTable<Pair> none;
  none.shrink_to_fit();
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.data(), nullptr);
}

}  // namespace
}  // namespace nc
