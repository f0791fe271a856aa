// Every value the reference scorer produced for the bundled cases, read from their
// expected.json files at test time.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "metrics/csv.h"
#include "metrics/mot.h"

namespace {

const std::string kFixtureDir = METRICS_FIXTURE_DIR;
// An absolute tolerance, for ratios only; counts must be equal.
constexpr double kRatioTolerance = 1e-12;

// The numeric "key": value pairs of a JSON file; its keys are unique, nesting aside.
std::map<std::string, double> numbers_in(const std::string& path) {
  std::ifstream in(path);
  // Does not stop the function: an unreadable file yields an empty map, and the lookup of "thresh"
  // in the test then throws.
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream text;
  text << in.rdbuf();
  const std::string json = text.str();
  // Scanned by hand: each "key" followed by a colon and a number (std::regex draws a false
  // maybe-uninitialised warning from GCC 12 in sanitizer builds).
  std::map<std::string, double> out;
  std::size_t pos = 0;
  // Each round takes two quotes as the ends of one string, which holds as long as no string
  // contains an escaped quote.
  while ((pos = json.find('"', pos)) != std::string::npos) {
    const std::size_t end = json.find('"', pos + 1);
    if (end == std::string::npos) break;
    const std::string key = json.substr(pos + 1, end - pos - 1);
    std::size_t next = json.find_first_not_of(" \t\r\n", end + 1);
    // Moves past the closing quote before any continue, so that it is never taken for the opening
    // quote of the next string.
    pos = end + 1;
    // A string without a colon after it is a value, not a key.
    if (next == std::string::npos || json[next] != ':') continue;
    next = json.find_first_not_of(" \t\r\n", next + 1);
    // Skips keys whose value is a string, object, list or word. Since pos is just behind the key,
    // the contents of a nested object are still scanned: in {"a": {"mota": 0.5}} the key a is
    // passed over and mota is stored.
    if (next == std::string::npos ||
        !(json[next] == '-' || std::isdigit(static_cast<unsigned char>(json[next])))) {
      continue;
    }
    // stod stops at the first character that cannot belong to the number, so a following comma or
    // brace does no harm.
    out[key] = std::stod(json.substr(next));
  }
  return out;
}

using metrics::MotSummary;
using Field = std::function<double(const MotSummary&)>;

// Scores compared exactly, keyed by their names in expected.json. The table is static, so each
// call returns the same map and an iterator from one call can be compared with end() from another.
const std::map<std::string, Field>& counts() {
  static const std::map<std::string, Field> table = {
      {"num_frames", [](const MotSummary& s) { return double(s.num_frames); }},
      {"num_objects", [](const MotSummary& s) { return double(s.num_objects); }},
      {"num_predictions", [](const MotSummary& s) { return double(s.num_predictions); }},
      {"num_unique_objects", [](const MotSummary& s) { return double(s.num_unique_objects); }},
      {"num_matches", [](const MotSummary& s) { return double(s.num_matches); }},
      {"num_switches", [](const MotSummary& s) { return double(s.num_switches); }},
      {"num_false_positives", [](const MotSummary& s) { return double(s.num_false_positives); }},
      {"num_misses", [](const MotSummary& s) { return double(s.num_misses); }},
      {"num_detections", [](const MotSummary& s) { return double(s.num_detections); }},
      {"num_fragmentations", [](const MotSummary& s) { return double(s.num_fragmentations); }},
      {"mostly_tracked", [](const MotSummary& s) { return double(s.mostly_tracked); }},
      {"partially_tracked", [](const MotSummary& s) { return double(s.partially_tracked); }},
      {"mostly_lost", [](const MotSummary& s) { return double(s.mostly_lost); }},
      {"idtp", [](const MotSummary& s) { return double(s.idtp); }},
      {"idfp", [](const MotSummary& s) { return double(s.idfp); }},
      {"idfn", [](const MotSummary& s) { return double(s.idfn); }},
  };
  return table;
}

// Scores compared within kRatioTolerance. A name belongs in one table only, as counts() is looked
// up first and would hide an entry here.
const std::map<std::string, Field>& ratios() {
  static const std::map<std::string, Field> table = {
      {"mota", [](const MotSummary& s) { return s.mota; }},
      {"motp", [](const MotSummary& s) { return s.motp; }},
      {"precision", [](const MotSummary& s) { return s.precision; }},
      {"recall", [](const MotSummary& s) { return s.recall; }},
      {"idp", [](const MotSummary& s) { return s.idp; }},
      {"idr", [](const MotSummary& s) { return s.idr; }},
      {"idf1", [](const MotSummary& s) { return s.idf1; }},
      {"gospa_c0.5_p1_alpha2_mean_per_frame", [](const MotSummary& s) { return s.gospa_mean; }},
  };
  return table;
}

// Keys that are settings or scores this library does not compute.
const std::set<std::string> kNotScores = {"thresh", "num_transfer", "num_ascend", "num_migrate"};

// The parameter is the name of a case's folder under kFixtureDir.
class Fixture : public testing::TestWithParam<std::string> {};

TEST_P(Fixture, MatchesEveryExpectedValue) {
  const std::string dir = kFixtureDir + "/" + GetParam();
  const auto expected = numbers_in(dir + "/expected.json");
  // The threshold comes from the case's own expected.json; at() throws if it is absent, which
  // fails the test instead of scoring with a made-up value.
  const MotSummary s =
      metrics::evaluate(metrics::read_observations(dir + "/gt.csv"),
                        metrics::read_observations(dir + "/tracks.csv"), expected.at("thresh"));
  for (const auto& [key, value] : expected) {
    // Must precede the lookups, or these keys would end in the failure branch.
    if (kNotScores.count(key)) continue;
    if (const auto c = counts().find(key); c != counts().end()) {
      EXPECT_EQ(c->second(s), value) << key;
    } else if (const auto r = ratios().find(key); r != ratios().end()) {
      // A NaN result fails as well, because it is within no tolerance of a number.
      EXPECT_NEAR(r->second(s), value, kRatioTolerance) << key;
    } else {
      // Makes a new key in expected.json fail until it is added to a table or to kNotScores.
      ADD_FAILURE() << "expected.json has a value no test checks: " << key;
    }
  }
  // The loop above sees only keys that the file has; this one goes the other way, so a score
  // dropped from expected.json cannot go unnoticed.
  for (const auto* table : {&counts(), &ratios()}) {
    for (const auto& entry : *table)
      EXPECT_EQ(expected.count(entry.first), 1u) << "missing " << entry.first;
  }
  // evaluate adds one GOSPA value per grouped frame, while num_frames is compared with the file
  // above; this ties the two together.
  ASSERT_EQ(s.gospa.size(), s.num_frames);
}

// Each name needs a folder holding gt.csv, tracks.csv and expected.json.
INSTANTIATE_TEST_SUITE_P(MotFixtures, Fixture,
                         testing::Values("01_basic", "02_crossing_keep_then_swap",
                                         "03_cardinality_and_threshold", "04_gaps_and_odd_frames",
                                         "05_keep_only_previous_frame", "06_zara01_excerpt_nn"),
                         [](const testing::TestParamInfo<std::string>& info) {
                           // Test names must be unique, so the first two characters have to differ
                           // between cases: "06_zara01_excerpt_nn" becomes "case_06".
                           return "case_" + info.param.substr(0, 2);
                         });

}  // namespace
