// strider_detect: legs and people from laser scans (a ROS bag's LaserScan topic or a CSV).

#include "arguments.h"
#include "atomic_file.h"
#include "input_error.h"
#include "laser_bag.h"
#include "output_paths.h"
#include "scan_csv.h"
#include "scan_plot.h"
#include "tool_main.h"

#include <legs/detector.h>
#include <legs/model_file.h>

#include <sys/stat.h>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <optional>

namespace {

// The text breaks off where main goes on: the two "named below" paths are added there, because
// they come from functions of the legs library. The defaults and limits written here are plain
// words, so a change to a check in parse or to a default has to be repeated here.
const char* const kUsage =
    "usage: strider_detect [options] SCANS\n"
    "  finds legs and people in laser scans: SCANS is a ROS bag (.bag) or a CSV with rows\n"
    "  time,angle_min,angle_increment,range_max,r0,r1,... and writes CSV\n"
    "  scan,time,kind,x,y,score (kind leg or person, sensor frame, metres; a scan without\n"
    "  detections gives one row scan,time,,,,)\n"
    "  --topic NAME       the bag's LaserScan topic (default: its only one)\n"
    "  --model FILE       the leg classifier (default: the trained model, named below)\n"
    "  --threshold T      minimum leg score, 0..1 (default 0.45)\n"
    "  --pair-threshold T minimum score of two legs within a person's reach, 0..1\n"
    "                     (default 0.2)\n"
    "  --temporal         use the previous scans: the temporal model scores each candidate\n"
    "                     from its shape and what the previous scans saw there\n"
    "  --temporal-model FILE  that model (default: the trained one, named below)\n"
    "  --temporal-rules   instead of the temporal model, the single-scan model and fixed\n"
    "                     rules (static background, still since an earlier scan)\n"
    "  --reference-age S  age of that earlier scan, 0..10 s (default 0.8; 0: off)\n"
    "  --static-time S    seconds after which a still return is background (default 1)\n"
    "  --hold-time S      time constant of the score of a stopped leg whose track moved or\n"
    "                     came from free space, 0..10 s (default 5; 0: no hold)\n"
    "  --lone-score S     a lone leg is a person only from this score on (default 0)\n"
    "  --jump-near-spacings N  the jump distance near the sensor in beam spacings, up to\n"
    "                     0.13 m, 0..1000 (default 0: off, as the models were trained)\n"
    "  --person-history on|off  with --temporal, report a person once the scans' legs\n"
    "                     give it enough evidence, and follow a reported person through\n"
    "                     weaker candidates (default on)\n"
    "  --confirm-evidence E  the evidence a person needs, 0..10 (default 1.6)\n"
    "  --evidence-offset O   the score a leg must pass to add evidence, 0..1 (default 0.4)\n"
    "  --followed-legs on|off  report the weaker candidates a followed person is found at\n"
    "                     as legs too, and the second leg of one seen by one leg\n"
    "                     (default on)\n"
    "  --second-leg-score S  that second leg's least score, 0..2 (default 0; above 1: none)\n"
    "  --people           write only the people, as time,x,y rows strider_track reads\n"
    "  -o FILE            write to FILE instead of stdout\n"
    "  --plot DIR         draw every scan with its detections as DIR/scan_NNNNN.svg\n"
    "  --plot-every N     draw only every N-th scan (default 1)\n";

// What parse hands to run. The two model paths start at the trained models, so run can load them
// without asking whether an option was given.
struct Options {
  std::string input;
  std::string topic;
  std::string model = legs::default_model_path();
  std::string temporal_model = legs::default_temporal_model_path();
  // Not passed to the detector itself: run leaves the temporal model unloaded and hands over an
  // empty classifier instead.
  bool temporal_rules = false;
  std::string output;
  std::string plot_dir;
  int plot_every = 1;
  bool people_only = false;
  // parse writes the tuning options straight into this struct, and run passes it on as a whole. A
  // new detector option therefore needs a branch in parse and a line in kUsage, but no change to
  // run.
  legs::Detector_params detector;
};

// The size test has to come first: for "a" and ".bag" the subtraction 1 - 4 would wrap around, as
// sizes are unsigned. The comparison is case sensitive, so "X.BAG" does not count as a bag and is
// read as CSV.
bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Ranges are checked as each value is read, but rules between options wait until the loop is done,
// so that "--static-time 2 --temporal" works in either order. A repeated option overwrites the
// earlier value. Help leaves by the same exception as a usage mistake, with an empty text. A lone
// "-" is taken as an input name, since an option needs at least two characters.
Options parse(int argc, char** argv) {
  Options o;
  bool temporal_model_given = false, reference_age_given = false, static_time_given = false,
       hold_time_given = false;
  std::string history_option;  // the first person-history option given
  Arguments args(argc, argv, 1);
  while (!args.done()) {
    const std::string arg = args.take();
    if (arg == "--topic")
      o.topic = args.value_of(arg);
    else if (arg == "--model")
      o.model = args.value_of(arg);
    else if (arg == "--threshold") {
      o.detector.leg_threshold = args.number_of(arg);
      // Written as a negated "inside the range" so that NaN is refused too: every comparison with
      // NaN is false, and "below 0 or above 1" would let it through. The other range checks follow
      // the same pattern.
      if (!(o.detector.leg_threshold >= 0 && o.detector.leg_threshold <= 1))
        throw Usage_error("--threshold must be between 0 and 1");
    } else if (arg == "--pair-threshold") {
      o.detector.pair_threshold = args.number_of(arg);
      if (!(o.detector.pair_threshold >= 0 && o.detector.pair_threshold <= 1))
        throw Usage_error("--pair-threshold must be between 0 and 1");
    } else if (arg == "--lone-score") {
      o.detector.pairing.lone_min_score = args.number_of(arg);
      if (!(o.detector.pairing.lone_min_score >= 0 && o.detector.pairing.lone_min_score <= 1))
        throw Usage_error("--lone-score must be between 0 and 1");
    } else if (arg == "--person-history") {
      const std::string v = args.value_of(arg);
      if (v != "on" && v != "off") throw Usage_error("--person-history must be on or off");
      o.detector.person_history = v == "on";
      // Set for "off" as well as "on": naming the option at all without --temporal is refused
      // further down, even where it would switch nothing on.
      if (history_option.empty()) history_option = arg;
    } else if (arg == "--confirm-evidence") {
      o.detector.history.confirm_evidence = args.number_of(arg);
      if (!(o.detector.history.confirm_evidence >= 0 && o.detector.history.confirm_evidence <= 10))
        throw Usage_error("--confirm-evidence must be between 0 and 10");
      if (history_option.empty()) history_option = arg;
    } else if (arg == "--evidence-offset") {
      o.detector.history.evidence_offset = args.number_of(arg);
      if (!(o.detector.history.evidence_offset >= 0 && o.detector.history.evidence_offset <= 1))
        throw Usage_error("--evidence-offset must be between 0 and 1");
      if (history_option.empty()) history_option = arg;
    } else if (arg == "--second-leg-score") {
      o.detector.history.second_leg_score = args.number_of(arg);
      if (!(o.detector.history.second_leg_score >= 0 && o.detector.history.second_leg_score <= 2))
        throw Usage_error("--second-leg-score must be between 0 and 2");
      if (history_option.empty()) history_option = arg;
    } else if (arg == "--followed-legs") {
      const std::string v = args.value_of(arg);
      if (v != "on" && v != "off") throw Usage_error("--followed-legs must be on or off");
      o.detector.followed_legs = v == "on";
      if (history_option.empty()) history_option = arg;
    } else if (arg == "--reference-age") {
      o.detector.temporal.reference_age = args.number_of(arg);
      // The limit is the library's constant while the message spells out 10, so the two must be
      // changed together.
      if (!(o.detector.temporal.reference_age >= 0 &&
            o.detector.temporal.reference_age <= legs::kMaxReferenceAge))
        throw Usage_error("--reference-age must be between 0 and 10");
      reference_age_given = true;
    } else if (arg == "--jump-near-spacings") {
      o.detector.segmentation.jump_near_spacings = args.number_of(arg);
      if (!(o.detector.segmentation.jump_near_spacings >= 0 &&
            o.detector.segmentation.jump_near_spacings <= legs::kMaxJumpNearSpacings))
        throw Usage_error("--jump-near-spacings must be between 0 and 1000");
    } else if (arg == "--static-time") {
      o.detector.temporal.static_time = args.number_of(arg);
      // There is no upper limit here, so infinity needs its own test. Zero is refused, unlike for
      // the reference age and the hold time, where 0 switches the feature off.
      if (!(o.detector.temporal.static_time > 0 && std::isfinite(o.detector.temporal.static_time)))
        throw Usage_error("--static-time must be a positive number of seconds");
      static_time_given = true;
    } else if (arg == "--hold-time") {
      o.detector.temporal.hold_time = args.number_of(arg);
      if (!(o.detector.temporal.hold_time >= 0 &&
            o.detector.temporal.hold_time <= legs::kMaxHoldTime))
        throw Usage_error("--hold-time must be between 0 and 10");
      hold_time_given = true;
    } else if (arg == "--temporal")
      o.detector.use_temporal = true;
    else if (arg == "--temporal-model") {
      o.temporal_model = args.value_of(arg);
      temporal_model_given = true;
    } else if (arg == "--temporal-rules")
      o.temporal_rules = true;
    else if (arg == "--people")
      o.people_only = true;
    else if (arg == "-o")
      o.output = args.value_of(arg);
    else if (arg == "--plot")
      o.plot_dir = args.value_of(arg);
    else if (arg == "--plot-every") {
      const double n = args.number_of(arg);
      // The order matters: the cast to int is reached only once the value is known to lie in
      // 1..1e9, which fits an int. 2.5 becomes 2, differs from the original and is refused.
      if (!(n >= 1 && n <= 1e9 && n == static_cast<int>(n)))
        throw Usage_error("--plot-every needs a positive whole number");
      o.plot_every = static_cast<int>(n);
    } else if (arg == "-h" || arg == "--help")
      throw Usage_error("");
    else if (arg.size() > 1 && arg[0] == '-')
      throw Usage_error("unknown option " + quoted_excerpt(arg));
    else if (o.input.empty())
      o.input = arg;
    else
      throw Usage_error("more than one input file");
  }
  // Also catches an empty argument, which the loop stores as the input without making it
  // non-empty.
  if (o.input.empty()) throw Usage_error("no scans given");
  // Either would otherwise be ignored without a word, and the run not be the one asked for.
  if ((temporal_model_given || o.temporal_rules || reference_age_given || static_time_given ||
       hold_time_given || !history_option.empty()) &&
      !o.detector.use_temporal)
    throw Usage_error(std::string(o.temporal_rules       ? "--temporal-rules"
                                  : temporal_model_given ? "--temporal-model"
                                  : reference_age_given  ? "--reference-age"
                                  : static_time_given    ? "--static-time"
                                  : hold_time_given      ? "--hold-time"
                                                         : history_option.c_str()) +
                      " needs --temporal");
  // Reached only with --temporal given, as the check above has thrown otherwise. With the rules
  // chosen the model file would not be read.
  if (temporal_model_given && o.temporal_rules)
    throw Usage_error("--temporal-model and --temporal-rules exclude each other");
  // An empty topic means that none was given; run passes it on as it is when the input is a bag.
  if (!o.topic.empty() && !ends_with(o.input, ".bag")) throw Usage_error("--topic needs a bag");
  return o;
}

// Zero padding keeps the files in scan order when sorted by name: scan 7 becomes scan_00007.svg.
// From 100000 on the number simply grows longer. The buffer holds the largest 64-bit number: 6 +
// 20 + 4 characters and the end mark make 31.
std::string plot_name(const std::string& dir, std::size_t scan) {
  char name[32];
  std::snprintf(name, sizeof name, "/scan_%05zu.svg", scan);
  return dir + name;
}

// Scan times are seconds since 1970 in a bag: microseconds need 16 digits.
std::string time_text(double t) {
  // Ten digits before the point and six after it, as in 1700000000.123456. Formatting apart from
  // the stream is needed because run sets the stream to 6 significant digits, which would turn
  // that time into 1.7e+09.
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", t);
  return text;
}

// Writes one scan in the format whose header run has already written, so the columns here and that
// header must change together. A scan without detections still gets a row, so its time is not lost
// to a reader of the file.
void write_rows(std::ostream& out, std::size_t index, const legs::Detections& d, bool people_only) {
  const std::string t = time_text(d.time);
  if (people_only) {
    // Legs do not count here: a scan with a single unpaired leg and no person gives the empty row
    // too. The two commas keep the three columns of the header.
    if (d.people.empty()) out << t << ",,\n";
    for (const legs::Person& p : d.people)
      out << t << ',' << p.position.x << ',' << p.position.y << '\n';
    return;
  }
  // Index, time and four empty fields make up the six columns.
  if (d.legs.empty() && d.people.empty()) out << index << ',' << t << ",,,,\n";
  for (const legs::Leg& l : d.legs)
    out << index << ',' << t << ",leg," << l.position.x << ',' << l.position.y << ',' << l.score
        << '\n';
  for (const legs::Person& p : d.people)
    out << index << ',' << t << ",person," << p.position.x << ',' << p.position.y << ',' << p.score
        << '\n';
}

// Everything that can be refused early comes first: paths, models, scans and the plot directory
// are dealt with before the output is opened and its header written.
void run(const Options& o) {
  // False both for a single-scan run and for the fixed rules; in either case the temporal model's
  // file plays no part.
  const bool learned = o.detector.use_temporal && !o.temporal_rules;
  // If the temporal model is not read, its place in the list of inputs is filled with the leg
  // model again, so that an unused path cannot cause a refusal.
  check_output_paths({o.output}, {o.input, o.model, learned ? o.temporal_model : o.model});
  // A bad model is reported by Model_error as "FILE: problem".
  legs::Leg_classifier classifier = legs::Leg_classifier::load(o.model);
  // Stays default-constructed unless a temporal model is loaded, and is passed to the detector in
  // both cases.
  legs::Leg_classifier temporal_model;
  if (learned)
    temporal_model = legs::Leg_classifier::load(o.temporal_model, legs::kTemporalInputCount);
  // All scans are read into memory before the first is processed, so a bad row near the end of the
  // input stops the run before any detection is written.
  std::vector<legs::Laser_scan> scans;
  if (ends_with(o.input, ".bag"))
    scans = read_laser_scans(o.input, choose_laser_topic(o.input, o.topic));
  else
    scans = read_scans_csv(o.input);
  // Checked before the detection starts, as the first plot would otherwise fail with part of the
  // work done. The directory is not created, and a link to a directory is accepted because stat
  // follows links.
  if (!o.plot_dir.empty()) {
    struct stat info {};
    if (stat(o.plot_dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
      throw Input_error(o.plot_dir, 0, "not a directory");
  }

  // One detector serves the whole run and gets the scans in input order, since with --temporal a
  // result depends on the scans before it. Both classifiers are moved from and must not be used
  // below.
  legs::Leg_detector detector(std::move(classifier), o.detector, std::move(temporal_model));
  // Stays empty when writing to stdout. The reference taken below points into this object, so it
  // has to outlive all writing.
  std::optional<Atomic_file> file;
  if (!o.output.empty()) file.emplace(o.output);
  std::ostream& out = file ? file->stream() : std::cout;
  // Six significant digits, not six decimals: 12.3456789 is written as 12.3457.
  out << std::setprecision(6);
  out << (o.people_only ? "time,x,y\n" : "scan,time,kind,x,y,score\n");
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const legs::Detections d = detector.detect(scans[i]);
    write_rows(out, i, d, o.people_only);
    // The first scan is drawn whatever the step: with 10 the files are 0, 10, 20 and so on. The
    // number in the name is the scan's index, the same as in the CSV's scan column. parse
    // guarantees a step of at least 1, so the remainder is defined.
    if (!o.plot_dir.empty() && i % static_cast<std::size_t>(o.plot_every) == 0) {
      // A plot is finished and committed within its own round, so the pictures drawn so far remain
      // if a later scan fails.
      Atomic_file plot(plot_name(o.plot_dir, i));
      plot.stream() << std::setprecision(6);
      write_scan_svg(plot.stream(), scans[i], d);
      plot.commit();
    }
  }
  // The commit waits until the last row is written; an exception in the loop skips it.
  if (file) {
    file->commit();
  } else {
    // A full disk or closed pipe may show up only when the buffer is written out, so the stream is
    // tested after the flush.
    std::cout.flush();
    if (!std::cout) throw Input_error("<stdout>", 0, "write failed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Kept in a named variable because run_tool gets a bare pointer into it, which must stay valid
  // until it returns.
  const std::string usage = std::string(kUsage) + "  the trained model in use is " +
                            legs::default_model_path() + "\n  the temporal model " +
                            legs::default_temporal_model_path() + "\n";
  // parse is called inside the function passed on, so that its usage errors are thrown within
  // run_tool, just like the errors of run.
  return run_tool("strider_detect", usage.c_str(), [&] {
    run(parse(argc, argv));
    return 0;
  });
}
