// strider_eval: scores the tracker on pedestrian trajectories seen through a simulated
// laser detector; also scores any tracks CSV, writes the simulated input, and searches
// parameters.

#include "arguments.h"
#include "atomic_file.h"
#include "detections_csv.h"
#include "evaluation.h"
#include "output_paths.h"
#include "parameter_help.h"
#include "pictures.h"
#include "progress.h"
#include "scoring.h"
#include "search.h"
#include "table.h"
#include "tool_main.h"
#include "trajectories.h"

#include <cmath>
#include <filesystem>
#include <iostream>
#include <optional>

namespace {

constexpr double kMaxClutter = 100.0;  // keeps the Poisson draw short

// The defaults in brackets are only text; the values in force come from Eval_config, so both need
// changing together.
const std::string kUsage =
    std::string(
        "usage: strider_eval [options] TRAJECTORIES     evaluate one sequence\n"
        "       strider_eval --all [options]            evaluate every bundled sequence\n"
        "       strider_eval score GT.csv TRACKS.csv    score tracks (time,id,x,y) against truth\n"
        "       strider_eval simulate TRAJECTORIES DETECTIONS.csv GT.csv\n"
        "                                               write simulated detections and the truth\n"
        "       strider_eval search [options] OUT.txt   search tracker parameters on all "
        "sequences\n"
        "  TRAJECTORIES: ETH obsmat (8 columns) or UCY (frame id x y), one row every 0.4 s\n"
        "  --pd P            detection probability (0.9)\n"
        "  --sigma S         position noise per axis, m (0.05)\n"
        "  --clutter C       mean false detections per scan (2)\n"
        "  --seed N          random seed (1)\n"
        "  --step S          resample the trajectories to one scan every S seconds\n"
        "  --threshold D     match distance of the metrics, m (0.5)\n"
        "  --set NAME=VALUE, --params FILE   tracker parameters, as strider_track\n"
        "  pictures of one sequence:\n") +
    kPictureUsage;

struct Options {
  std::string command;  // "", "score", "simulate", "search"
  // The meaning goes by position and command: score has truth and tracks, simulate has
  // trajectories, detections and truth, search has its output, and a plain evaluation has its
  // trajectories. parse checks the count, so the commands index without testing.
  std::vector<std::string> files;
  bool all = false;
  Picture_options pictures;
  Eval_config config;
};

// Option values arrive as doubles, which hold integers exactly only up to a point. 2^53 itself is
// refused because 2^53 + 1 rounds to it, and two different seeds would silently become one. 1.5,
// negative values and NaN are refused too.
std::uint64_t seed_of(double value) {
  constexpr double kMaxSeed = 9007199254740992.0;  // 2^53: every integer below is exact
  if (!(value >= 0.0 && value < kMaxSeed && value == std::floor(value)))
    throw Usage_error("--seed needs a non-negative integer");
  return static_cast<std::uint64_t>(value);
}

Options parse(int argc, char** argv) {
  Options options;
  int first = 1;
  // A command is recognised only as the first word; later on, "score" is an ordinary file name. A
  // trajectory file of that name can be given as ./score.
  if (argc > 1) {
    const std::string word = argv[1];
    if (word == "score" || word == "simulate" || word == "search") {
      options.command = word;
      first = 2;
    }
  }
  Arguments args(argc, argv, first);
  // A reference into the options being returned, so values set through it are not lost.
  Detector_model& detector = options.config.detector;
  while (!args.done()) {
    // The shared options come first because both calls take their arguments themselves and report
    // whether they did; take() below would remove the word before they saw it.
    if (args.take_setting(options.config.settings) || take_picture_option(args, options.pictures))
      continue;
    const std::string arg = args.take();
    if (arg == "--pd")
      detector.pd = args.number_of(arg);
    else if (arg == "--sigma")
      detector.sigma = args.number_of(arg);
    else if (arg == "--clutter")
      detector.clutter = args.number_of(arg);
    else if (arg == "--seed")
      options.config.seed = seed_of(args.number_of(arg));
    else if (arg == "--step")
      options.config.step = args.number_of(arg);
    else if (arg == "--threshold")
      options.config.threshold = args.number_of(arg);
    else if (arg == "--all")
      options.all = true;
    else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else if (arg.size() > 1 && arg[0] == '-')
      throw Usage_error("unknown option " + quoted_excerpt(arg));
    else
      options.files.push_back(arg);
  }
  // Ranges are checked once after the loop, so the defaults pass through the same tests. The
  // negated form refuses NaN as well.
  if (!(detector.pd >= 0.0 && detector.pd <= 1.0)) throw Usage_error("--pd must lie in [0, 1]");
  if (!(detector.sigma >= 0.0)) throw Usage_error("--sigma must not be negative");
  if (!(detector.clutter >= 0.0 && detector.clutter <= kMaxClutter))
    throw Usage_error("--clutter must lie in [0, 100]");
  if (!(options.config.step >= 0.0)) throw Usage_error("--step must not be negative");
  if (!(options.config.threshold > 0.0)) throw Usage_error("--threshold must be positive");

  // One file for a plain evaluation and for search, two for score, three for simulate, none for
  // --all.
  std::size_t wanted = 1;
  if (options.command == "score" || options.command == "simulate")
    wanted = options.command == "score" ? 2 : 3;
  if (options.command.empty() && options.all) wanted = 0;
  if (options.files.size() != wanted)
    throw Usage_error("expected " + std::to_string(wanted) + " file argument" +
                      (wanted == 1 ? "" : "s") + ", got " + std::to_string(options.files.size()));
  // The picture options name one output each, which several sequences would have to share.
  if (options.all && options.pictures.any())
    throw Usage_error("--plot and --html need a single sequence");
  check_window(options.pictures);
  return options;
}

// A line number above 0 marks a setting read from a file, whose name is then in source. A file
// with five settings is listed five times.
std::vector<std::string> params_files(const Eval_config& config) {
  std::vector<std::string> files;
  for (const Param_setting& s : config.settings)
    if (s.line > 0) files.push_back(s.source);
  return files;
}

// Handles one sequence or all of them in the same loop; the pictures exist only in the first case,
// so they are written and committed at most once.
void evaluate(const Options& options) {
  check_params(options.config.settings);
  std::vector<Bundled_sequence> sequences;
  if (options.all) {
    for (const Bundled_sequence& s : bundled_sequences())
      sequences.push_back(Bundled_sequence{s.name, bundled_data_dir() + "/" + s.file});
  } else {
    // The table shows the file name without directory and extension: data/walk.txt becomes walk.
    sequences.push_back(Bundled_sequence{std::filesystem::path(options.files[0]).stem().string(),
                                         options.files[0]});
  }
  // Set up before the evaluation, so that an unusable picture path is found before the work is
  // done. The --params files count as inputs, which keeps a picture from replacing one of them.
  std::optional<Picture_files> pictures;
  if (options.pictures.any()) {
    std::vector<std::string> inputs = params_files(options.config);
    inputs.push_back(options.files[0]);
    check_output_paths({options.pictures.svg, options.pictures.html}, inputs);
    pictures.emplace(options.pictures);
  }
  Progress progress("strider_eval");
  std::vector<Table_row> rows;
  for (const Bundled_sequence& s : sequences) {
    const Eval_run run = evaluate_sequence(load_trajectories(s.file), options.config);
    rows.push_back(Table_row{s.name, run.summary});
    if (pictures) {
      // Named variables, because Plot_input receives addresses: the tracks must live until the
      // write is over.
      const Sequence tracks = positions_of(run.tracks);
      const std::string title = "strider_eval: " + s.name + ", tracks and ground truth";
      pictures->write(Plot_input{&run.scans, &tracks, &run.truth, title, {}});
      // Both pictures are committed together after both are written; a null pointer stands for the
      // one not asked for.
      commit_all(
          {pictures->svg ? &*pictures->svg : nullptr, pictures->html ? &*pictures->html : nullptr});
    }
    progress.report(rows.size(), sequences.size(), s.name);
  }
  // Printed after the last sequence, so a failure on the way leaves no partial table on stdout.
  print_table(std::cout, rows, options.all);
}

// Runs no tracker: of the configuration only the match distance counts here. The row carries the
// name of the tracks file.
void score_files(const Options& options) {
  const Sequence truth = read_positions_csv(options.files[0]);
  const Sequence tracks = read_positions_csv(options.files[1]);
  print_table(std::cout,
              {Table_row{options.files[1], score(truth, tracks, options.config.threshold)}}, false);
}

void simulate(const Options& options) {
  // Checked before the outputs are opened, as the trajectories are read only after that.
  check_output_paths({options.files[1], options.files[2]}, {options.files[0]});
  Atomic_file detections(options.files[1]);
  Atomic_file truth_file(options.files[2]);
  // The resampled truth feeds the simulation and is also what gets written, so the detections and
  // the truth file describe the same scans.
  const Sequence truth = scanned_truth(load_trajectories(options.files[0]), options.config.step);
  const std::vector<Scan> scans =
      simulate_detections(truth, options.config.detector, options.config.seed);
  write_detections_csv(detections.stream(), scans);
  write_positions_csv(truth_file.stream(), truth);
  // Neither file is committed until both are written, so they come from the same run.
  commit_all({&detections, &truth_file});
}

}  // namespace

int main(int argc, char** argv) {
  // Held in a variable for the whole call, since run_tool gets a pointer into it. The list of
  // parameters is built at run time and therefore cannot be part of the constant.
  const std::string usage = kUsage + "  the bundled sequences of --all are in " +
                            bundled_data_dir() + "\n" + parameter_help();
  return run_tool("strider_eval", usage.c_str(), [&] {
    const Options options = parse(argc, argv);
    // Every command checks the settings, also those that do not track: a wrong value is
    // refused the same way wherever it is given.
    check_params(options.config.settings);
    if (options.command == "score")
      score_files(options);
    else if (options.command == "simulate")
      simulate(options);
    else if (options.command == "search")
      run_search(options.config, options.files[0]);
    else
      evaluate(options);
    return 0;
  });
}
