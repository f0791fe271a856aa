// legs_eval: trains the leg classifier leaving one recording out in turn and scores the
// detector on the recording held out.

#include "arguments.h"
#include "leg_dataset.h"
#include "leg_scoring.h"
#include "median.h"
#include "threshold_search.h"
#include "tool_main.h"

#include <legs/detector.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <limits>

namespace {

const char* const kUsage =
    "usage: legs_eval [options]\n"
    "  leave-one-bag-out evaluation of the leg detector on the bags in data/legs: fold k\n"
    "  trains on every labelled bag but positive_k and on the empty rooms but their k-th\n"
    "  time block, and scores positive_k and that block, with the temporal stage off and\n"
    "  on; a last row pools every fold's held-out scans (about a minute)\n"
    "  --data DIR         the bags (default: the source tree's data/legs)\n"
    "  --threshold T      minimum leg score (default 0.45)\n"
    "  --pair-threshold T minimum score of two legs within a person's reach (default 0.2)\n"
    "  --static-time S    seconds after which a still return is background (default 1)\n"
    "  --reference-age S  age of the earlier scan a still candidate is compared with\n"
    "                     (default 0.8, at most 10; 0: off)\n"
    "  --hold-time S      time constant of the score of a stopped leg whose track moved or\n"
    "                     came from free space (default 5, at most 10; 0: no hold)\n"
    "  --lone-score S     a lone leg is a person only from this score on (default 0)\n"
    "  --jump-near-spacings N  the jump distance near the sensor in beam spacings, up to\n"
    "                     0.13 m, 0..1000 (default 0: off; the fold models train with it)\n"
    "  --person-history on|off  in temporal mode, report a person once the scans' legs\n"
    "                     give it enough evidence, and follow a reported person through\n"
    "                     weaker candidates (default on; --nested chooses the two below)\n"
    "  --confirm-evidence E  the evidence a person needs, 0..10 (default 1.6)\n"
    "  --evidence-offset O   the score a leg must pass to add evidence, 0..1 (default 0.4)\n"
    "  --followed-legs on|off  report the weaker candidates a followed person is found at\n"
    "                     as legs too, and the second leg of one seen by one leg\n"
    "                     (default on)\n"
    "  --second-leg-score S  that second leg's least score, 0..2 (default 0; above 1: none)\n"
    "  --temporal-rules   in temporal mode, the single-scan forest and the background and\n"
    "                     stillness rules instead of the temporal model (a second forest\n"
    "                     trained on the shape features and the temporal evidence)\n"
    "  --nested           instead, choose the leg and pair thresholds per fold by leaving\n"
    "                     one bag out again within its training bags (most recall with at\n"
    "                     most 0.3 false legs per empty scan in each), then score the fold\n"
    "                     (minutes)\n";

// One run's settings. The detector parameters serve twice: they shape the training samples and
// they configure the detector under test, so an option such as --jump-near-spacings changes the
// fold models as well as the detection.
struct Options {
  std::string data = default_leg_data_dir();
  legs::Detector_params detector;
  legs::Training_params training;
  bool nested = false;
  bool temporal_model = true;
};

// The option's number, refused outside [low, high] (and at low unless low_allowed): a typo
// would otherwise cost a minute's run on a setting the detector cannot mean.
double number_in(Arguments& args, const std::string& option, double low, double high,
                 bool low_allowed, const char* range) {
  // The range test is negated as a whole so that a NaN, for which both comparisons are false, is
  // refused too. With low_allowed false the lower bound itself is also refused: --static-time 0
  // throws, 0.1 passes.
  const double value = args.number_of(option);
  if (!(value >= low && value <= high) || (!low_allowed && value == low))
    throw Usage_error(option + " must be " + range);
  return value;
}

// Takes the arguments one by one and writes each value straight into the parameters. An option not
// given keeps the library's default, and one given twice keeps its last value.
Options parse(int argc, char** argv) {
  // Stands in as the upper bound where only the lower one matters, so number_in needs no second
  // form.
  constexpr double kNoLimit = std::numeric_limits<double>::infinity();
  Options o;
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "--data")
      o.data = args.value_of(arg);
    else if (arg == "--threshold")
      o.detector.leg_threshold = number_in(args, arg, 0, 1, true, "between 0 and 1");
    else if (arg == "--pair-threshold")
      o.detector.pair_threshold = number_in(args, arg, 0, 1, true, "between 0 and 1");
    else if (arg == "--lone-score")
      o.detector.pairing.lone_min_score = number_in(args, arg, 0, 1, true, "between 0 and 1");
    else if (arg == "--person-history") {
      // Only the two exact words pass; anything else throws instead of silently counting as off.
      const std::string v = args.value_of(arg);
      if (v != "on" && v != "off") throw Usage_error("--person-history must be on or off");
      o.detector.person_history = v == "on";
    } else if (arg == "--confirm-evidence")
      o.detector.history.confirm_evidence = number_in(args, arg, 0, 10, true, "between 0 and 10");
    else if (arg == "--followed-legs") {
      const std::string v = args.value_of(arg);
      if (v != "on" && v != "off") throw Usage_error("--followed-legs must be on or off");
      o.detector.followed_legs = v == "on";
    } else if (arg == "--second-leg-score")
      o.detector.history.second_leg_score = number_in(args, arg, 0, 2, true, "between 0 and 2");
    else if (arg == "--evidence-offset")
      o.detector.history.evidence_offset = number_in(args, arg, 0, 1, true, "between 0 and 1");
    else if (arg == "--jump-near-spacings")
      o.detector.segmentation.jump_near_spacings =
          number_in(args, arg, 0, legs::kMaxJumpNearSpacings, true, "between 0 and 1000");
    else if (arg == "--static-time")
      o.detector.temporal.static_time = number_in(args, arg, 0, kNoLimit, false, "positive");
    else if (arg == "--reference-age")
      o.detector.temporal.reference_age =
          number_in(args, arg, 0, legs::kMaxReferenceAge, true, "between 0 and 10");
    else if (arg == "--hold-time")
      o.detector.temporal.hold_time =
          number_in(args, arg, 0, legs::kMaxHoldTime, true, "between 0 and 10");
    else if (arg == "--nested")
      o.nested = true;
    else if (arg == "--temporal-rules")
      o.temporal_model = false;
    else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else
      throw Usage_error("unknown argument " + quoted_excerpt(arg));
  }
  return o;
}

// The heading of the temporal tables names the settings that change what was measured, so that two
// saved outputs can be told apart.
std::string temporal_title(const Options& o) {
  const std::string history = o.detector.person_history ? ", person history" : "";
  return o.temporal_model ? "With the temporal stage (temporal model, score history" + history + ")"
                          : "With the temporal stage and its rules (static background, still "
                            "since an earlier scan, score history" +
                                history + ")";
}

// Seconds each detect() took.
using Timings = std::vector<double>;

double median_ms(const Timings& t) { return 1000.0 * upper_median(t, 0.0); }

// Runs one recording through the detector in scan order and adds its results to scores and
// timings, which the caller may already have filled from other recordings of the same fold.
void run_recording(legs::Leg_detector& detector, const Leg_recording& r, Leg_scores& scores,
                   Timings& timings) {
  // The same detector goes on to the next recording of the fold; without the reset, what the
  // temporal stage gathered in one room would carry over into another.
  detector.reset();
  for (std::size_t s = 0; s < r.scans.size(); ++s) {
    // The clock covers detect() alone; the scoring below stays outside the measured time.
    const auto start = std::chrono::steady_clock::now();
    const legs::Detections d = detector.detect(r.scans[s]);
    timings.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    // Only a labelled recording has legs to compare with; in an empty one every detection counts
    // as false.
    if (r.labelled)
      score_labelled_scan(d, r.legs[s], r.arc, scores);
    else
      score_empty_scan(d, scores);
  }
}

// Sums raw counts, not rates, so each fold weighs by its size: 90 hits of 100 labels and 10 of 20
// pool to 100 / 120 = 0.83, while the mean of the two recalls would be 0.70. A count added to
// Leg_scores must be added here too, or the pooled row misses it.
void add(Leg_scores& total, const Leg_scores& s) {
  total.labels += s.labels;
  total.hits += s.hits;
  total.arc_detections += s.arc_detections;
  total.arc_hits += s.arc_hits;
  total.persons += s.persons;
  total.persons_found += s.persons_found;
  total.empty_scans += s.empty_scans;
  total.false_legs += s.false_legs;
  total.false_people += s.false_people;
}

// The column order must match the header that run() prints, ending with the median time.
void print_row(const std::string& fold, const std::string& held_out, const Leg_scores& s,
               const Timings& t) {
  std::printf("| %s | %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n", fold.c_str(),
              held_out.c_str(), s.recall(), s.precision(), s.person_recall(),
              s.false_legs_per_scan(), s.false_people_per_scan(), median_ms(t));
}

// The classifier trained on every labelled bag and empty block but those of `left_out`.
legs::Leg_classifier train_without(const Leg_dataset& data, const std::vector<int>& left_out,
                                   const Options& o) {
  // Samples and labels run in parallel: entry n of one belongs to entry n of the other, and both
  // are extended by the same calls.
  std::vector<legs::Feature_vector> samples;
  std::vector<int> labels;
  for (int j = 0; j < kLegFolds; ++j) {
    // A fold is a labelled bag and the empty block of the same number, and both are skipped
    // together. With four folds and left_out {1, 2}, the model sees bags and blocks 0 and 3 only.
    if (std::find(left_out.begin(), left_out.end(), j) != left_out.end()) continue;
    add_training_samples(data.positives[static_cast<std::size_t>(j)], o.detector, samples, labels);
    for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(j)])
      add_training_samples(r, o.detector, samples, labels);
  }
  return legs::Leg_classifier::train(samples, labels, o.training);
}

// The temporal model trained on the same recordings, each run in order.
legs::Leg_classifier train_temporal_without(const Leg_dataset& data,
                                            const std::vector<int>& left_out, const Options& o) {
  // Plain float vectors instead of Feature_vector, because each sample holds the temporal evidence
  // besides the shape features.
  std::vector<std::vector<float>> samples;
  std::vector<int> labels;
  for (int j = 0; j < kLegFolds; ++j) {
    if (std::find(left_out.begin(), left_out.end(), j) != left_out.end()) continue;
    add_temporal_training_samples(data.positives[static_cast<std::size_t>(j)], o.detector, samples,
                                  labels);
    for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(j)])
      add_temporal_training_samples(r, o.detector, samples, labels);
  }
  return legs::Leg_classifier::train(samples, labels, o.training);
}

// Builds the detector for a fold from models that have not seen the folds in left_out. Training
// reads o.detector while the detector itself runs on params, so a caller can change the thresholds
// or the temporal switch without altering the training samples.
legs::Leg_detector detector_without(const Leg_dataset& data, const std::vector<int>& left_out,
                                    const Options& o, const legs::Detector_params& params) {
  legs::Leg_classifier classifier = train_without(data, left_out, o);
  // The second forest is trained only when it will be used: with the temporal stage off or with
  // --temporal-rules the detector gets the shape classifier alone.
  if (params.use_temporal && o.temporal_model)
    return legs::Leg_detector(std::move(classifier), params,
                              train_temporal_without(data, left_out, o));
  return legs::Leg_detector(std::move(classifier), params);
}

// Records fold k's held-out scans with the classifier, thresholds off.
void record_fold(const Leg_dataset& data, int k, const std::vector<int>& left_out, const Options& o,
                 legs::Detector_params params, std::vector<Recorded_scan>& out) {
  // At zero no candidate is dropped, so any threshold pair can be tried later on the recorded
  // scores. params is this function's own copy; the caller's thresholds stay as they were.
  params.leg_threshold = params.pair_threshold = 0.0;
  legs::Leg_detector detector = detector_without(data, left_out, o, params);
  // One detector serves the bag and all the empty recordings; record_candidates resets it before
  // each.
  record_candidates(detector, data.positives[static_cast<std::size_t>(k)], out);
  for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(k)])
    record_candidates(detector, r, out);
}

// Nested evaluation, once with the temporal stage off and once on. For each outer fold k the
// thresholds come from inner folds that leave k out, then fold k is scored at them. With four
// folds that is 3 inner and 1 outer training per fold, 16 per mode, and twice as many forests
// where the temporal model is in use.
int run_nested(const Options& o, const Leg_dataset& data) {
  const std::string titles[] = {"Single scans (temporal stage off)", temporal_title(o)};
  for (int m = 0; m < 2; ++m) {
    legs::Detector_params params = o.detector;
    params.use_temporal = m == 1;
    std::printf("%s%s, thresholds chosen within each fold's training bags\n\n", m ? "\n" : "",
                titles[m].c_str());
    // With the person history its evidence is chosen too, at the chosen thresholds.
    const bool followed = params.use_temporal && params.person_history;
    std::printf(
        "| fold | leg threshold | pair threshold |%s leg recall | leg precision (arc) | person "
        "recall | false legs/scan | false people/scan |\n"
        "|---|---:|---:|%s---:|---:|---:|---:|---:|\n",
        followed ? " evidence offset | confirm evidence |" : "", followed ? "---:|---:|" : "");
    Leg_scores total;
    // Every fold's held-out recordings are kept for the final choice after the loop. They point
    // into data, which therefore has to outlive them.
    std::vector<std::vector<Recorded_scan>> outer_folds;
    for (int k = 0; k < kLegFolds; ++k) {
      std::vector<std::vector<Recorded_scan>> inner_folds;
      for (int i = 0; i < kLegFolds; ++i)
        if (i != k) {
          inner_folds.emplace_back();
          // Fold i is recorded by a model trained without i and without k. Leaving out only i
          // would let fold k's scans shape the model whose scores set the thresholds, and k's
          // result would no longer be held out.
          record_fold(data, i, {k, i}, o, params, inner_folds.back());
        }
      // Chosen before fold k is recorded, from the inner folds alone.
      const Thresholds chosen = choose_thresholds(inner_folds, params);
      std::vector<Recorded_scan> outer;
      // The outer model may learn from all the inner folds again; only k is left out.
      record_fold(data, k, {k}, o, params, outer);
      legs::Detector_params at = params;
      at.leg_threshold = chosen.leg;
      at.pair_threshold = chosen.pair;
      // Stays empty without the history, so the row below prints no evidence cells. Filled, it
      // reads for example " 0.40 | 1.6 |", 13 characters.
      char evidence[64] = "";
      if (followed) {
        // Runs on the same inner recordings but with the chosen thresholds already in place, since
        // they decide which legs and people the history receives.
        const Evidence_choice e = choose_evidence(inner_folds, at);
        at.history.evidence_offset = e.offset;
        at.history.confirm_evidence = e.confirm;
        std::snprintf(evidence, sizeof evidence, " %.2f | %.1f |", e.offset, e.confirm);
      }
      const Leg_scores s = score_recorded(outer, at);
      add(total, s);
      std::printf("| %d | %.2f | %.2f |%s %.3f | %.3f | %.3f | %.3f | %.3f |\n", k + 1, chosen.leg,
                  chosen.pair, evidence, s.recall(), s.precision(), s.person_recall(),
                  s.false_legs_per_scan(), s.false_people_per_scan());
      // A fold can take long; flushing shows its row at once even when the output goes to a file
      // or a pipe.
      std::fflush(stdout);
      outer_folds.push_back(std::move(outer));
    }
    std::printf("| all | | |%s %.3f | %.3f | %.3f | %.3f | %.3f |\n", followed ? " | |" : "",
                total.recall(), total.precision(), total.person_recall(),
                total.false_legs_per_scan(), total.false_people_per_scan());
    // For the shipped defaults: the same choice on every fold's held-out scans. Its figures
    // would be measured on the scans it was chosen on, so only the thresholds are shown.
    const Thresholds all = choose_thresholds(outer_folds, params);
    std::printf("\nchosen on all four folds' held-out scans: leg threshold %.2f, pair %.2f\n",
                all.leg, all.pair);
    // Repeats the two-step choice of the folds, first thresholds and then evidence, on the outer
    // recordings.
    if (followed) {
      legs::Detector_params at = params;
      at.leg_threshold = all.leg;
      at.pair_threshold = all.pair;
      const Evidence_choice e = choose_evidence(outer_folds, at);
      std::printf("and at those, evidence offset %.2f, confirm evidence %.1f\n", e.offset,
                  e.confirm);
    }
  }
  return 0;
}

// The plain evaluation. Each fold trains on the others, then runs its held-out recordings with the
// temporal stage off and on at the thresholds given in the options. Results are stored by mode and
// fold and printed at the end, because the folds are the outer loop while each table covers one
// mode.
int run(const Options& o) {
  const Leg_dataset data = load_leg_dataset(o.data);
  if (o.nested) return run_nested(o, data);
  const bool modes[] = {false, true};
  // The first index of these arrays is the mode: 0 for single scans, 1 for the temporal stage.
  Leg_scores totals[2];
  Timings all_timings[2];
  std::vector<Leg_scores> fold_scores[2];
  std::vector<Timings> fold_timings[2];
  for (int k = 0; k < kLegFolds; ++k) {
    // Gathered once per fold and shared by both modes. They cover the same recordings as
    // train_without(data, {k}, o) would use, and stay at hand for the counts in the progress line.
    std::vector<legs::Feature_vector> samples;
    std::vector<int> labels;
    for (int j = 0; j < kLegFolds; ++j) {
      if (j == k) continue;
      add_training_samples(data.positives[static_cast<std::size_t>(j)], o.detector, samples,
                           labels);
      for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(j)])
        add_training_samples(r, o.detector, samples, labels);
    }
    for (int m = 0; m < 2; ++m) {
      legs::Detector_params params = o.detector;
      params.use_temporal = modes[m];
      // Training is deterministic: both modes get the same model.
      legs::Leg_classifier classifier = legs::Leg_classifier::train(samples, labels, o.training);
      legs::Leg_detector detector = params.use_temporal && o.temporal_model
                                        ? legs::Leg_detector(std::move(classifier), params,
                                                             train_temporal_without(data, {k}, o))
                                        : legs::Leg_detector(std::move(classifier), params);
      // Fresh for each fold and mode, so a row holds only its own held-out scans; the pooled
      // figures are built up separately in totals and all_timings.
      Leg_scores scores;
      Timings timings;
      run_recording(detector, data.positives[static_cast<std::size_t>(k)], scores, timings);
      for (const Leg_recording& r : data.empty_blocks[static_cast<std::size_t>(k)])
        run_recording(detector, r, scores, timings);
      add(totals[m], scores);
      all_timings[m].insert(all_timings[m].end(), timings.begin(), timings.end());
      fold_scores[m].push_back(scores);
      fold_timings[m].push_back(timings);
    }
    // Progress goes to stderr, so that redirected standard output holds nothing but the tables. A
    // label of 1 marks a leg.
    std::fprintf(stderr, "legs_eval: fold %d trained on %zu clusters, %ld legs\n", k + 1,
                 samples.size(), static_cast<long>(std::count(labels.begin(), labels.end(), 1)));
  }
  const std::string titles[] = {"Single scans (temporal stage off)", temporal_title(o)};
  for (int m = 0; m < 2; ++m) {
    std::printf("%s%s, leg threshold %.2f\n\n", m ? "\n" : "", titles[m].c_str(),
                o.detector.leg_threshold);
    std::printf(
        "| fold | held out | leg recall | leg precision (arc) | person recall | false legs/scan | "
        "false people/scan | ms/scan (median) |\n|---|---|---:|---:|---:|---:|---:|---:|\n");
    for (int k = 0; k < kLegFolds; ++k)
      print_row(std::to_string(k + 1),
                data.positives[static_cast<std::size_t>(k)].name + " + empty block " +
                    std::to_string(k + 1),
                fold_scores[m][static_cast<std::size_t>(k)],
                fold_timings[m][static_cast<std::size_t>(k)]);
    // The pooled time is the median over every single scan, not a median of the folds' medians.
    print_row("all", "every fold's held-out scans", totals[m], all_timings[m]);
  }
  return 0;
}

}  // namespace

// Parsing happens inside the callable, so a Usage_error from a bad option is thrown within
// run_tool just like an error from the run itself.
int main(int argc, char** argv) {
  return run_tool("legs_eval", kUsage, [&] { return run(parse(argc, argv)); });
}
