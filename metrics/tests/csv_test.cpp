/*
 * Tests the CSV reader through its public functions. Most cases parse text from memory and check
 * either the rows or the exact error message; the last test goes through the file system for paths
 * that cannot be read.
 */
#include "metrics/csv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using metrics::Observation;
using metrics::ParseError;

// The fixed name is what the expected messages start with.
std::vector<Observation> parse(const std::string& text) {
  std::istringstream in(text);
  return metrics::parse_observations(in, "f.csv");
}

// One input combines a byte order mark, reordered and padded column names, an unused column, CRLF
// line ends and a blank line. In "9,2.5,0.4,7,-1.25" the time is therefore the third field and y
// the second.
TEST(Csv, ReadsRowsWhateverTheLayoutAround) {
  const auto rows = parse(
      "\xEF\xBB\xBFvx, y ,time,id,x\r\n"
      "9,2.5,0.4,7,-1.25\r\n"
      "\r\n"
      "9,1e-3,0.8,-3,0\r\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].time, 0.4);
  EXPECT_EQ(rows[0].id, 7);
  EXPECT_EQ(rows[0].x, -1.25);
  EXPECT_EQ(rows[0].y, 2.5);
  EXPECT_EQ(rows[1].id, -3);
  EXPECT_EQ(rows[1].y, 1e-3);
  // A header without rows is valid and gives no observations, unlike entirely empty text.
  EXPECT_TRUE(parse("time,id,x,y\n").empty());
}

TEST(Csv, ErrorsNameFileLineAndProblem) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::string header = "time,id,x,y\n";
  const std::vector<Case> cases = {
      {"", "f.csv: empty file (expected a header naming time, id, x, y)"},
      {"0.0,1,2,3\n",
       "f.csv:1: header lacks column time (expected a header naming time, id, x, y)"},
      {"time,id,x\n", "f.csv:1: header lacks column y (expected a header naming time, id, x, y)"},
      {"time,id,x,y,x\n", "f.csv:1: column x named twice in the header"},
      {header + "0,1,2,3\n0.4,1,abc,2\n", "f.csv:3: not a number in column x: 'abc'"},
      {header + "0,1,2,3extra\n", "f.csv:2: not a number in column y: '3extra'"},
      {header + "\n\n0,1,2,nan\n", "f.csv:4: not a finite number in column y: 'nan'"},
      {header + "0,1,2\n", "f.csv:2: missing column y"},
      {header + "0,1,,2\n", "f.csv:2: empty value in column x"},
      {header + "0,1.5,2,3\n", "f.csv:2: not an integer in column id: '1.5'"},
      {header + "0,99999999999,2,3\n", "f.csv:2: id out of range: '99999999999'"},
      {header + "1e20,1,2,3\n", "f.csv:2: time out of range: '1e20'"},
      {header + "0.4,3,0,0\n0.4,4,0,0\n0.4004,3,1,1\n",
       "f.csv:4: id 3 appears twice in one frame (first on line 2)"},
  };
  for (const Case& c : cases) {
    try {
      parse(c.text);
      ADD_FAILURE() << "no error for: " << c.text;
    } catch (const ParseError& e) {
      // Compares the whole text, so rewording a message in the reader means changing it here.
      EXPECT_EQ(std::string(e.what()), c.message);
      EXPECT_EQ(e.file(), "f.csv");
    }
  }
}

// 0.4 is frame 400 and 0.4006 rounds to 401, so the repeated id is no duplicate.
TEST(Csv, SameIdInNeighbouringFramesIsFine) {
  EXPECT_EQ(parse("time,id,x,y\n0.4,3,0,0\n0.4006,3,1,1\n").size(), 2u);
}

TEST(Csv, UnreadableFileIsAParseError) {
  try {
    metrics::read_observations("/nonexistent/gt.csv");
    ADD_FAILURE() << "no error";
  } catch (const ParseError& e) {
    EXPECT_EQ(std::string(e.what()), "/nonexistent/gt.csv: cannot open file");
    // Nothing was read yet, so there is no line to report.
    EXPECT_EQ(e.line(), 0u);
  }
  EXPECT_THROW(metrics::read_observations(METRICS_FIXTURE_DIR), ParseError);  // a folder
}

}  // namespace
