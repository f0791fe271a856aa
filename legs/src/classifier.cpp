/*
 * Trains, stores and applies a random forest that turns a row of numbers into a score from 0 to 1.
 * Training and loading both build a classifier and hand it over only once its forest is complete,
 * so an object holds either a usable forest or none. Without one, scoring gives 0 and saving
 * throws. The number of inputs travels with the forest: it is written to the model's header,
 * checked on loading and checked again at each score.
 */
#include <legs/classifier.h>

#include <opencv2/core.hpp>
#include <opencv2/ml.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>

namespace legs {
namespace {

constexpr int kFormat = 1;
const char* const kHeaderNode = "leg_model";
const char* const kForestNode = "forest";

}  // namespace

// Keeps the OpenCV type inside this source file; a null impl_ is what marks a classifier as
// untrained.
struct Leg_classifier::Impl {
  cv::Ptr<cv::ml::RTrees> forest;
};

// These are defaulted here, after Impl is defined, because destroying the pointer to it needs the
// complete type. A moved-from classifier is untrained again.
Leg_classifier::Leg_classifier() = default;
Leg_classifier::~Leg_classifier() = default;
Leg_classifier::Leg_classifier(Leg_classifier&&) noexcept = default;
Leg_classifier& Leg_classifier::operator=(Leg_classifier&&) noexcept = default;

Leg_classifier Leg_classifier::train(const std::vector<Feature_vector>& samples,
                                     const std::vector<int>& labels,
                                     const Training_params& params) {
  std::vector<std::vector<float>> rows;
  rows.reserve(samples.size());
  for (const Feature_vector& f : samples) rows.emplace_back(f.begin(), f.end());
  return train(rows, labels, params);
}

Leg_classifier Leg_classifier::train(const std::vector<std::vector<float>>& samples,
                                     const std::vector<int>& labels,
                                     const Training_params& params) {
  if (samples.size() != labels.size() || samples.empty() || samples.front().empty())
    throw std::invalid_argument("Leg_classifier::train: need as many labels as samples, not 0");
  // The first row sets the width that all the others must have, since the copy into the matrix
  // below reads exactly this many values from each.
  const int count = static_cast<int>(samples.front().size());
  for (const std::vector<float>& row : samples)
    if (static_cast<int>(row.size()) != count)
      throw std::invalid_argument("Leg_classifier::train: rows of different lengths");
  // The forest draws its bootstraps and split variables from this thread's OpenCV
  // generator: seeding it makes training repeatable within a process too.
  cv::theRNG() = cv::RNG(params.seed);

  const auto positives = static_cast<double>(std::count(labels.begin(), labels.end(), 1));
  const double negatives = static_cast<double>(labels.size()) - positives;
  // A weight above 0 from the caller wins. Otherwise the negatives together weigh as much as the
  // positives: with 200 positives and 1000 negatives each negative weighs 0.2. Without positives
  // the numerator is 1, so that the weights do not become 0; without negatives there is nothing to
  // balance.
  const double negative_weight = params.negative_weight > 0 ? params.negative_weight
                                 : negatives > 0            ? std::max(positives, 1.0) / negatives
                                                            : 1.0;
  cv::Mat x(static_cast<int>(samples.size()), count, CV_32F);
  cv::Mat y(static_cast<int>(samples.size()), 1, CV_32F);
  cv::Mat w(static_cast<int>(samples.size()), 1, CV_32F);
  for (int i = 0; i < x.rows; ++i) {
    const auto s = static_cast<std::size_t>(i);
    for (int k = 0; k < count; ++k) x.at<float>(i, k) = samples[s][static_cast<std::size_t>(k)];
    y.at<float>(i) = labels[s] ? 1.0f : 0.0f;
    w.at<float>(i) = labels[s] ? 1.0f : static_cast<float>(negative_weight);
  }
  // The extra entry is the response. Marking it ordered rather than categorical makes this a
  // regression forest, whose prediction is the mean over the trees of values between 0 and 1: a
  // graded score instead of a bare class.
  cv::Mat var_type(count + 1, 1, CV_8U, cv::Scalar(cv::ml::VAR_ORDERED));
  auto data = cv::ml::TrainData::create(x, cv::ml::ROW_SAMPLE, y, cv::noArray(), cv::noArray(), w,
                                        var_type);
  auto forest = cv::ml::RTrees::create();
  forest->setMaxDepth(params.max_depth);
  forest->setMinSampleCount(params.min_samples);
  // With no accuracy at which a node counts as good enough, depth and sample count are left to
  // limit the splitting.
  forest->setRegressionAccuracy(0.0f);
  forest->setUseSurrogates(false);
  forest->setCVFolds(0);
  forest->setCalculateVarImportance(false);
  // Only the count ends training: without an error criterion the forest grows to params.trees.
  forest->setTermCriteria(cv::TermCriteria(cv::TermCriteria::MAX_ITER, params.trees, 0.0));
  forest->train(data);
  Leg_classifier classifier;
  classifier.impl_ = std::make_unique<Impl>();
  classifier.impl_->forest = forest;
  return classifier;
}

void Leg_classifier::save(const std::string& path) const {
  if (!impl_) throw Model_error(path + ": the classifier is not trained");
  try {
    cv::FileStorage fs(path, cv::FileStorage::WRITE);
    if (!fs.isOpened()) throw Model_error(path + ": cannot be written");
    // The header precedes the forest so that load() can refuse a model of another format or width
    // before reading any trees.
    fs << kHeaderNode << "{"
       << "format" << kFormat << "features" << impl_->forest->getVarCount() << "}";
    fs << kForestNode << "{";
    impl_->forest->write(fs);
    fs << "}";
    fs.release();
  } catch (const cv::Exception& e) {
    throw Model_error(path + ": cannot be written (" + e.err + ")");
  }
}

// The checks go from cheap to costly, each with its own message; features is the input count the
// caller will pass to score(). Exceptions thrown by OpenCV while parsing become Model_error, so
// callers handle one type for a bad file.
Leg_classifier Leg_classifier::load(const std::string& path, int features) {
  Leg_classifier classifier;
  try {
    // Checked first: OpenCV would also log its own message about a missing file.
    if (!std::ifstream(path)) throw Model_error(path + ": cannot be opened");
    cv::FileStorage fs(path, cv::FileStorage::READ);
    if (!fs.isOpened()) throw Model_error(path + ": cannot be opened");
    const cv::FileNode header = fs[kHeaderNode];
    if (header.empty() || !header.isMap())
      throw Model_error(path + ": not a leg model (no " + kHeaderNode + " section)");
    if (static_cast<int>(header["format"]) != kFormat)
      throw Model_error(path + ": unknown model format");
    if (static_cast<int>(header["features"]) != features)
      throw Model_error(path + ": the model expects " +
                        std::to_string(static_cast<int>(header["features"])) +
                        " features, this detector computes " + std::to_string(features));
    auto forest = cv::ml::RTrees::create();
    forest->read(fs[kForestNode]);
    // The header's count is only a claim, so the forest itself is asked too: a file with a good
    // header but no trees would otherwise load.
    if (!forest->isTrained() || forest->getVarCount() != features)
      throw Model_error(path + ": the forest section is missing or incomplete");
    classifier.impl_ = std::make_unique<Impl>();
    classifier.impl_->forest = forest;
  } catch (const cv::Exception& e) {
    throw Model_error(path + ": corrupt model file (" + e.err + ")");
  }
  return classifier;
}

int Leg_classifier::inputs() const { return impl_ ? impl_->forest->getVarCount() : 0; }

double Leg_classifier::score(const Feature_vector& features) const {
  return score(features.data(), kFeatureCount);
}

// A wrong count gives 0, just as a missing forest does, so a caller that must tell a mismatch from
// a low score has to compare inputs() first.
double Leg_classifier::score(const float* features, int count) const {
  if (!impl_ || !features || count != impl_->forest->getVarCount()) return 0.0;
  // The matrix wraps the caller's array without copying it; the cast is needed because the
  // constructor takes a non-const pointer, and prediction only reads.
  const double s = impl_->forest->predict(cv::Mat(1, count, CV_32F, const_cast<float*>(features)));
  // The finite test must come before the clamp: std::min(1.0, NaN) returns 1.0, which would turn
  // an undefined prediction into a certain leg.
  return std::isfinite(s) ? std::max(0.0, std::min(1.0, s)) : 0.0;
}

}  // namespace legs
