// The name table: numbers in order of first use, one number per distinct name, and texts
// that stay put while the table grows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node/string_arena.h"

namespace nc {
namespace {

TEST(NameTable, NumbersDistinctNamesInOrderAcrossGrowth) {
  NameTable names;
  std::vector<std::string> made;
  std::vector<std::string_view> first_views;
  // Far past the first slot array, so the table rehashes several times.
  for (int i = 0; i < 5000; ++i) {
    made.push_back("n" + std::to_string(i));
    ASSERT_EQ(names.intern(made.back()), static_cast<std::uint32_t>(i));
    first_views.push_back(names.text(static_cast<std::uint32_t>(i)));
  }
  ASSERT_EQ(names.size(), 5000u);
  for (int i = 0; i < 5000; ++i) {
    const auto id = static_cast<std::uint32_t>(i);
    EXPECT_EQ(names.intern(made[i]), id) << "a known name keeps its number";
    EXPECT_EQ(names.find(made[i]), std::optional<std::uint32_t>(id));
    EXPECT_EQ(names.text(id), made[i]);
    EXPECT_EQ(names.text(id).data(), first_views[i].data()) << "texts never move";
  }
  EXPECT_EQ(names.size(), 5000u);
}

TEST(NameTable, FindTellsAbsentNamesAndKeepsCaseAndEmptyApart) {
  NameTable names;
  EXPECT_EQ(names.find("div"), std::nullopt) << "an empty table finds nothing";
  const std::uint32_t div = names.intern("div");
  const std::uint32_t upper = names.intern("DIV");
  const std::uint32_t empty = names.intern("");
  EXPECT_NE(div, upper);
  EXPECT_NE(empty, div);
  EXPECT_EQ(names.find(""), std::optional<std::uint32_t>(empty));
  EXPECT_EQ(names.text(empty), "");
  EXPECT_EQ(names.find("di"), std::nullopt);
  EXPECT_EQ(names.find("divx"), std::nullopt);
  // A name with a NUL byte in it is its own name, not a prefix.
  const std::string with_nul("di\0v", 4);
  EXPECT_EQ(names.find(with_nul), std::nullopt);
  EXPECT_NE(names.intern(with_nul), div);
  EXPECT_EQ(names.text(names.intern(with_nul)), with_nul);
}

TEST(NameTable, MovedTableKeepsItsNames) {
  NameTable names;
  for (int i = 0; i < 300; ++i) (void)names.intern("a" + std::to_string(i));
  NameTable moved = std::move(names);
  EXPECT_EQ(moved.find("a299"), std::optional<std::uint32_t>(299));
  EXPECT_EQ(moved.intern("a7"), 7u);
  EXPECT_EQ(moved.intern("fresh"), 300u);
}

}  // namespace
}  // namespace nc
