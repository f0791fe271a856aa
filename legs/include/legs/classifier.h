#pragma once
// Leg / not-leg classifier over cluster features: a regression forest (OpenCV's ml module)
// on 0/1 labels, whose score is its estimate of the probability of a leg, in [0, 1].

#include <legs/features.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace legs {

// A model file that is missing, unreadable or not a leg model.
class Model_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Training_params {
  int trees = 100;
  int max_depth = 16;
  int min_samples = 4;  // per leaf
  // How much a negative sample counts against a positive one; 0 weighs the two classes
  // equally in all (negatives far outnumber legs).
  double negative_weight = 0.0;
  std::uint64_t seed = 1;  // the forest's random draws
};

class Leg_classifier {
 public:
  Leg_classifier();  // untrained: every score is 0
  ~Leg_classifier();
  Leg_classifier(Leg_classifier&&) noexcept;
  Leg_classifier& operator=(Leg_classifier&&) noexcept;

  // labels[i] is 1 for a leg, 0 otherwise. Same samples and params give the same model.
  static Leg_classifier train(const std::vector<Feature_vector>& samples,
                              const std::vector<int>& labels, const Training_params& params);
  // The same on rows of any one length (e.g. the geometric features and the temporal
  // evidence, temporal.h).
  static Leg_classifier train(const std::vector<std::vector<float>>& samples,
                              const std::vector<int>& labels, const Training_params& params);
  // Throws Model_error naming the path and what is wrong, also when the model does not take
  // `features` inputs.
  static Leg_classifier load(const std::string& path, int features = kFeatureCount);
  // Throws Model_error when the file cannot be written.
  void save(const std::string& path) const;

  bool trained() const { return impl_ != nullptr; }
  // The number of inputs the model was trained on; 0 untrained.
  int inputs() const;
  double score(const Feature_vector& features) const;
  // 0 unless `count` is the number of inputs the model was trained on.
  double score(const float* features, int count) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace legs
