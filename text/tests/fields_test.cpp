/*
 * Checks the field cutters on small texts, running both splitters over the same table so that
 * their treatment of empty fields and blanks can be compared row by row.
 */
#include <text/fields.h>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace {

using Fields = std::vector<std::string_view>;

TEST(Fields, SplitKeepsEveryFieldAndBlanksSplitOnRuns) {
  const struct {
    std::string_view text;
    Fields by_comma;
    Fields by_blanks;
  } cases[] = {
      {"", {""}, {}},
      {"a,,b", {"a", "", "b"}, {"a,,b"}},
      {" x , y,", {" x ", " y", ""}, {"x", ",", "y,"}},
      {"\t1  2\t 3 ", {"\t1  2\t 3 "}, {"1", "2", "3"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(split(c.text, ','), c.by_comma) << c.text;
    EXPECT_EQ(split_blanks(c.text), c.by_blanks) << c.text;
  }
}

TEST(Fields, TrimDropsOnlySpacesAndTabsAtTheEnds) {
  EXPECT_EQ(trim(" \t a b\t "), "a b");
  EXPECT_EQ(trim(" \t "), "");
  // Line ends are not blanks here, so a carriage return stays in the trimmed text.
  EXPECT_EQ(trim("\na\r"), "\na\r");
}

}  // namespace
