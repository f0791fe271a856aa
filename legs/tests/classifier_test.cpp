/*
 * Tests the leg classifier from training to scoring, saving and loading. Most tests train a small
 * forest on made-up rows in which a single input separates the classes, so the expected scores are
 * known beforehand. Others feed damaged model files to the loader and check the error text, or run
 * the shipped model on simulated scans that pass through segmentation and feature extraction
 * first. Model files are written to the test temp directory and removed at the end of the test.
 */
#include <legs/classifier.h>

#include "scan_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

namespace legs {
namespace {

std::string temp_path(const std::string& name) { return testing::TempDir() + "legs_" + name; }

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Every feature varies (the forest picks a few at random per split); only width tells.
Feature_vector toy_row(int i, float width) {
  Feature_vector f{};
  for (int k = 0; k < kFeatureCount; ++k) f[k] = static_cast<float>((i * (k + 3)) % 17);
  // Set after the loop, which has also filled this slot with a pattern value.
  f[kWidth] = width;
  return f;
}

// Legs are narrow (width 0.1), everything else wide (width 1).
Leg_classifier toy_classifier() {
  std::vector<Feature_vector> samples;
  std::vector<int> labels;
  for (int i = 0; i < 200; ++i) {
    const bool leg = i % 4 == 0;
    // The small term spreads the widths by at most 0.006: legs span 0.1 to 0.106 and the rest 1.0
    // to 1.006, so the classes never overlap.
    samples.push_back(toy_row(i, (leg ? 0.1f : 1.0f) + 0.001f * static_cast<float>(i % 7)));
    labels.push_back(leg ? 1 : 0);
  }
  Training_params params;
  params.trees = 30;
  return Leg_classifier::train(samples, labels, params);
}

// A row like the training rows, of the given width.
Feature_vector of_width(float width) { return toy_row(5, width); }

TEST(Classifier, TrainsSavesAndLoadsTheSameModel) {
  const Leg_classifier trained = toy_classifier();
  EXPECT_GT(trained.score(of_width(0.1f)), 0.6);
  EXPECT_LT(trained.score(of_width(1.0f)), 0.2);
  for (const char* name : {"toy.yml", "toy.yml.gz"}) {
    const std::string path = temp_path(name);
    trained.save(path);
    const Leg_classifier loaded = Leg_classifier::load(path);
    // 0.05 and 0.5 lie outside both training ranges, so the comparison also covers widths the
    // forest never saw.
    for (float w : {0.05f, 0.1f, 0.5f, 1.0f})
      EXPECT_DOUBLE_EQ(loaded.score(of_width(w)), trained.score(of_width(w))) << name;
    std::remove(path.c_str());
  }
}

TEST(Classifier, TrainingIsReproducible) {
  const std::string a = temp_path("a.yml"), b = temp_path("b.yml");
  toy_classifier().save(a);
  toy_classifier().save(b);
  std::ifstream fa(a), fb(b);
  const std::string ta((std::istreambuf_iterator<char>(fa)), {});
  const std::string tb((std::istreambuf_iterator<char>(fb)), {});
  // Two unreadable files would both give empty text and compare equal.
  EXPECT_FALSE(ta.empty());
  EXPECT_EQ(ta, tb);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(Classifier, BadModelFilesAreNamedAndExplained) {
  const std::string good = temp_path("good.yml");
  toy_classifier().save(good);
  std::ifstream in(good);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  std::string other_count = text;
  const std::string count = "features: " + std::to_string(kFeatureCount);
  // If the saved text did not hold this count, find would return npos and replace would throw, so
  // the case cannot run on an unchanged model by mistake.
  other_count.replace(other_count.find(count), count.size(), "features: 7");

  struct Case {
    const char* name;
    std::string content;  // empty: the file does not exist
    const char* message;
  };
  const Case cases[] = {
      {"missing.yml", "", "cannot be opened"},
      {"garbage.yml", "\x01\x02 not yaml {{{", "corrupt model file"},
      {"no_header.yml", "%YAML:1.0\n---\nsomething: 1\n", "not a leg model"},
      {"truncated.yml", text.substr(0, text.size() / 2), "corrupt model file"},
      {"other_features.yml", other_count, "expects 7 features"},
      {"garbage.yml.gz", "definitely not gzip", "corrupt model file"},
  };
  for (const Case& c : cases) {
    const std::string path = temp_path(c.name);
    // A file left by an earlier run would otherwise make the missing-file case load something.
    std::remove(path.c_str());
    if (!c.content.empty()) write_file(path, c.content);
    try {
      Leg_classifier::load(path);
      // Records the failure without leaving the loop, so the remaining cases still run. An
      // exception other than Model_error is not caught here and fails the test.
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const Model_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(path), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << c.name << ": " << what;
    }
    std::remove(path.c_str());
  }
  std::remove(good.c_str());
}

TEST(Classifier, TheShippedModelLoadsAndSeparatesALegFromAWall) {
  const Leg_classifier model = Leg_classifier::load(LEGS_MODEL_PATH);
  // A leg (radius 0.06 m) 2 m ahead with nothing behind it, and a 1 m straight wall piece
  // at 2 m, each with the +-5 mm of range noise of a real scanner, as the features see them.
  const auto only_features = [](Laser_scan s) {
    // Adds +5 mm to one beam in three and -2.5 mm to the other two, so the noise averages zero
    // over three beams and is the same on each run. Beams without a finite range stay as they are.
    for (std::size_t i = 0; i < s.ranges.size(); ++i)
      if (std::isfinite(s.ranges[i])) s.ranges[i] += i % 3 == 0 ? 0.005f : -0.0025f;
    const std::vector<Cluster> clusters = segment(s);
    // A failed EXPECT does not stop the lambda, hence the guard before front() below.
    EXPECT_EQ(clusters.size(), 1u);
    return clusters.empty() ? Feature_vector{} : compute_features(clusters.front());
  };
  constexpr double kIncrement = 0.00614;
  // The beams run from -0.6 to about 0.62 rad. At 2 m the circle spans about 0.06 rad, or some ten
  // beams.
  Laser_scan leg = test::empty_scan(200, -0.6, kIncrement);
  test::add_circle(leg, 2.0, 0.0, 0.06);
  // 82 beams cover about -0.25 to 0.25 rad, which at 2 m is close to 1 m of wall.
  Laser_scan wall = test::empty_scan(82, -0.25, kIncrement);
  test::add_wall(wall, 2.0);
  EXPECT_GT(model.score(only_features(leg)), 0.5);
  EXPECT_LT(model.score(only_features(wall)), 0.1);
}

TEST(Classifier, RowsOfAnyLengthTrainSaveAndLoadForThatLength) {
  // Three inputs, only the last tells: as the temporal model's evidence follows the shape.
  std::vector<std::vector<float>> rows;
  std::vector<int> labels;
  for (int i = 0; i < 200; ++i) {
    const bool leg = i % 4 == 0;
    rows.push_back({static_cast<float>(i % 7), static_cast<float>(i % 5), leg ? 0.0f : 1.0f});
    labels.push_back(leg ? 1 : 0);
  }
  Training_params params;
  params.trees = 30;
  const Leg_classifier trained = Leg_classifier::train(rows, labels, params);
  // The two rows differ only in the last input, so it alone must account for the gap in score.
  const float leg[] = {3, 2, 0}, other[] = {3, 2, 1};
  EXPECT_GT(trained.score(leg, 3), 0.6);
  EXPECT_LT(trained.score(other, 3), 0.2);
  EXPECT_EQ(trained.score(leg, 2), 0.0);  // not its inputs
  EXPECT_EQ(trained.score(nullptr, 3), 0.0);
  const std::string path = temp_path("three.yml");
  trained.save(path);
  EXPECT_DOUBLE_EQ(Leg_classifier::load(path, 3).score(leg, 3), trained.score(leg, 3));
  try {
    Leg_classifier::load(path);  // expects the shape features
    ADD_FAILURE() << "a three-input model loaded as a shape model";
  } catch (const Model_error& e) {
    EXPECT_NE(std::string(e.what()).find("expects 3 features"), std::string::npos) << e.what();
  }
  std::remove(path.c_str());
  // Leaves the last row with two inputs while the others have three; training must refuse rows of
  // unequal length.
  rows.back().pop_back();
  EXPECT_THROW(Leg_classifier::train(rows, labels, params), std::invalid_argument);
}

TEST(Classifier, UntrainedScoresZero) {
  EXPECT_FALSE(Leg_classifier().trained());
  EXPECT_EQ(Leg_classifier().score(of_width(0.1f)), 0.0);
  EXPECT_THROW(Leg_classifier().save(temp_path("untrained.yml")), Model_error);
}

}  // namespace
}  // namespace legs
