// strider_track: replays a detections CSV through the tracker and writes its tracks.

#include "arguments.h"
#include "atomic_file.h"
#include "detections_csv.h"
#include "input_error.h"
#include "output_paths.h"
#include "parameter_help.h"
#include "pictures.h"
#include "replay.h"
#include "scoring.h"
#include "tool_main.h"

#include <filesystem>
#include <iostream>
#include <optional>

namespace {

const std::string kUsage =
    std::string(
        "usage: strider_track [options] DETECTIONS.csv\n"
        "  reads detections (header time,x,y[,type,probability]) and writes the confirmed\n"
        "  tracks of every scan as CSV time,id,x,y,cov_xx,cov_yy,cov_xy,probability,serial\n"
        "  (serial: a number no other track of the run carries; ids come back)\n"
        "  -o FILE            write the tracks to FILE instead of stdout\n"
        "  --set NAME=VALUE   set a tracker parameter (setter name without set_)\n"
        "  --params FILE      NAME=VALUE lines; blank lines and # comments allowed\n"
        "  --truth GT.csv     ground truth (time,id,x,y) for the pictures\n") +
    kPictureUsage;

struct Options {
  std::string input;
  std::string output;
  Picture_options pictures;
  std::string truth;
  std::vector<Param_setting> settings;
};

// The shared option readers see an argument first; what they decline is taken here. Checks that
// need the whole command line wait until the loop is done.
Options parse(int argc, char** argv) {
  Options options;
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    if (args.take_setting(options.settings) || take_picture_option(args, options.pictures))
      continue;
    const std::string arg = args.take();
    // Help leaves through the same exception as a usage mistake, with an empty message. A lone "-"
    // is too short for the unknown-option test and becomes the input name.
    if (arg == "-o")
      options.output = args.value_of(arg);
    else if (arg == "--truth")
      options.truth = args.value_of(arg);
    else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else if (arg.size() > 1 && arg[0] == '-')
      throw Usage_error("unknown option " + quoted_excerpt(arg));
    else if (options.input.empty())
      options.input = arg;
    else
      throw Usage_error("more than one input file");
  }
  if (options.input.empty()) throw Usage_error("no detections file given");
  check_window(options.pictures);
  return options;
}

// Lists what the run reads, so that an output naming one of these files is refused. A setting with
// a line number came from a file, named by its source; three settings from one file list it three
// times.
std::vector<std::string> input_files(const Options& options) {
  std::vector<std::string> inputs = {options.input, options.truth};
  for (const Param_setting& s : options.settings)
    if (s.line > 0) inputs.push_back(s.source);
  return inputs;
}

// Parameters and paths are checked before an output is opened, and the outputs are committed after
// the replay and the pictures have succeeded, so an exception on the way leaves them uncommitted.
void run(const Options& options) {
  check_params(options.settings);
  check_output_paths({options.output, options.pictures.svg, options.pictures.html},
                     input_files(options));
  // Opened before the work, so that a bad output name costs nothing.
  std::optional<Atomic_file> tracks_file;
  if (!options.output.empty()) tracks_file.emplace(options.output);
  Picture_files pictures(options.pictures);

  const std::vector<Scan> scans = read_detections_csv(options.input);
  std::optional<Sequence> truth;
  if (!options.truth.empty()) truth = read_positions_csv(options.truth);
  const std::vector<Track_frame> frames = replay(scans, options.settings);

  if (tracks_file) write_tracks_csv(tracks_file->stream(), frames);
  const Sequence tracks = positions_of(frames);
  const std::string title =
      "strider_track: " + std::filesystem::path(options.input).filename().string() +
      (truth ? ", ground truth " + options.truth : "");
  // The plot input points into locals of this function, which outlive the call. A null truth
  // pointer stands for no ground truth.
  pictures.write(Plot_input{&scans, &tracks, truth ? &*truth : nullptr, title, {}});
  // Committed as one group, so that a failure in one output does not leave the others replaced.
  // Outputs that were not asked for are passed as null.
  commit_all({tracks_file ? &*tracks_file : nullptr, pictures.svg ? &*pictures.svg : nullptr,
              pictures.html ? &*pictures.html : nullptr});
  // Comes after the commit: if a picture cannot be put in place, no tracks reach stdout.
  if (options.output.empty()) write_tracks_csv(std::cout, frames);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = kUsage + parameter_help();
  // Parsing happens inside the callback, so that its Usage_error is thrown under run_tool, which
  // holds the usage text.
  return run_tool("strider_track", usage.c_str(), [&] {
    run(parse(argc, argv));
    return 0;
  });
}
