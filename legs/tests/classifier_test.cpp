#include <legs/classifier.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace legs {
namespace {

std::string temp_path(const std::string& name) { return testing::TempDir() + "legs_" + name; }

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Legs are narrow (width 0.1), everything else wide (width 1).
Leg_classifier toy_classifier() {
  std::vector<Feature_vector> samples;
  std::vector<int> labels;
  for (int i = 0; i < 200; ++i) {
    Feature_vector f{};
    // Every feature varies (the forest picks a few at random per split); only width tells.
    for (int k = 0; k < kFeatureCount; ++k) f[k] = static_cast<float>((i * (k + 3)) % 17);
    const bool leg = i % 4 == 0;
    f[kWidth] = (leg ? 0.1f : 1.0f) + 0.001f * static_cast<float>(i % 7);
    samples.push_back(f);
    labels.push_back(leg ? 1 : 0);
  }
  Training_params params;
  params.trees = 30;
  return Leg_classifier::train(samples, labels, params);
}

Feature_vector of_width(float width) {
  Feature_vector f{};
  f[kWidth] = width;
  f[kPointCount] = 8;
  return f;
}

TEST(Classifier, TrainsSavesAndLoadsTheSameModel) {
  const Leg_classifier trained = toy_classifier();
  EXPECT_GT(trained.score(of_width(0.1f)), 0.6);
  EXPECT_LT(trained.score(of_width(1.0f)), 0.2);
  for (const char* name : {"toy.yml", "toy.yml.gz"}) {
    const std::string path = temp_path(name);
    trained.save(path);
    const Leg_classifier loaded = Leg_classifier::load(path);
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
  other_count.replace(other_count.find("features: 19"), 12, "features: 7");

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
    std::remove(path.c_str());
    if (!c.content.empty()) write_file(path, c.content);
    try {
      Leg_classifier::load(path);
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
  // A leg-sized arc at 2 m and a 1 m straight wall piece, as the features see them.
  Feature_vector leg{};
  leg[kPointCount] = 10;
  leg[kWidth] = 0.11f;
  leg[kSpread] = 0.035f;
  leg[kMedianDeviation] = 0.03f;
  leg[kLineResidual] = 0.01f;
  leg[kCircleResidual] = 0.003f;
  leg[kCircleRadius] = 0.06f;
  leg[kBoundaryLength] = 0.13f;
  leg[kBoundaryRegularity] = 0.004f;
  leg[kMeanCurvature] = 15.0f;
  leg[kMeanInscribedAngle] = 2.1f;
  leg[kInscribedAngleSpread] = 0.1f;
  leg[kJumpBefore] = 2.0f;
  leg[kJumpAfter] = 2.0f;
  leg[kRange] = 2.0f;
  leg[kCircleDepth] = 0.04f;
  leg[kAspect] = 0.3f;
  leg[kMajorExtent] = 0.035f;
  Feature_vector wall{};
  wall[kPointCount] = 80;
  wall[kWidth] = 1.0f;
  wall[kSpread] = 0.29f;
  wall[kMedianDeviation] = 0.25f;
  wall[kCircleRadius] = static_cast<float>(kMaxRadius);
  wall[kBoundaryLength] = 1.0f;
  wall[kMeanInscribedAngle] = 3.14f;
  wall[kJumpBefore] = 0.0f;
  wall[kRange] = 2.0f;
  wall[kCircleDepth] = static_cast<float>(kMaxJump);
  wall[kMajorExtent] = 0.29f;
  EXPECT_GT(model.score(leg), 0.5);
  EXPECT_LT(model.score(wall), 0.1);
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
  params.trees = 20;
  const Leg_classifier trained = Leg_classifier::train(rows, labels, params);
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
