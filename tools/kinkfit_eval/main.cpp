// kinkfit_eval: the scan front end against an independent RANSAC line extractor on real
// laser logs: how often it finds the longest reference wall, how well corners agree, and
// how long a scan takes.

#include "arguments.h"
#include "input_error.h"
#include "laser_log.h"
#include "median.h"
#include "reference_lines.h"
#include "scan_walls.h"
#include "text_reader.h"
#include "tool_main.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char* const kUsage =
    "usage: kinkfit_eval LOG...\n"
    "  for every log: the share of scans whose longest reference wall the front end finds\n"
    "  (angle within 2 degrees, both ends within 10 cm), corner agreement (corners matched\n"
    "  within 0.3 m; share within 3 cm) and the front end's time per scan\n";

constexpr double kPi = 3.14159265358979323846;
constexpr double kMaxWallAngleDeg = 2.0;
constexpr double kMaxWallEnd = 0.10;   // m
constexpr double kCornerMatch = 0.30;  // m: nearer than this, two corners are the same
constexpr double kCornerAgree = 0.03;  // m
// Repetitions of each scan's timing; the median is kept.
constexpr int kTimingRuns = 5;

// Treats both walls as undirected: the angle test ignores which end comes first, and the end test
// tries both pairings. The angle is checked first because it is the cheaper refusal; the ends then
// decide whether the two cover the same stretch.
bool same_wall(const Swall_segment& f, const Ref_segment& r) {
  const double af = std::atan2(f.y2 - f.y1, f.x2 - f.x1);
  const double ar = std::atan2(r.y2 - r.y1, r.x2 - r.x1);
  // remainder folds the difference into -90..90 degrees, so lines drawn in opposite directions
  // compare as parallel. Headings of 179 and 0.5 degrees differ by 178.5, which folds to -1.5 and
  // passes the 2 degree limit.
  double d = std::abs(std::remainder(af - ar, kPi)) * 180.0 / kPi;
  if (d > kMaxWallAngleDeg) return false;
  auto near = [](double x1, double y1, double x2, double y2) {
    return std::hypot(x1 - x2, y1 - y2) <= kMaxWallEnd;
  };
  // One pairing has to hold at both ends. A front wall covering just half of a long reference wall
  // therefore fails, even when it lies exactly on the same line.
  return (near(f.x1, f.y1, r.x1, r.y1) && near(f.x2, f.y2, r.x2, r.y2)) ||
         (near(f.x1, f.y1, r.x2, r.y2) && near(f.x2, f.y2, r.x1, r.y1));
}

// Sums over one log. with_wall counts the scans that have a reference line and is the base of the
// wall share; joint is the base of the corner share. corner_distance gets one entry in metres per
// joint corner, micros one entry per scan.
struct Log_result {
  std::size_t scans = 0, with_wall = 0, wall_found = 0;
  std::size_t front_corners = 0, ref_corners = 0, joint = 0, agree = 0;
  std::vector<double> corner_distance;
  std::vector<double> micros;
};

// Runs both extractors on the same scans and compares their results. One Cscan_walls serves the
// whole log, while the reference side starts afresh from the raw ranges of each scan and stays
// outside the timed section.
Log_result evaluate(const std::vector<Laser_scan>& scans, const Sscan_walls_params& params,
                    bool verbose) {
  Log_result out;
  Cscan_walls front(params);
  const Ref_settings ref;
  for (std::size_t i = 0; i < scans.size(); ++i) {
    const Laser_scan& s = scans[i];
    std::vector<double> runs;
    // The same scan is extracted again on each run, so the result read afterwards comes from the
    // last one. Only the extract call stands between the two clock readings; adding work there
    // would count against the front end.
    for (int k = 0; k < kTimingRuns; ++k) {
      const auto t0 = std::chrono::steady_clock::now();
      front.extract(s.ranges, s.angle_min, s.angle_increment, s.range_max);
      const auto t1 = std::chrono::steady_clock::now();
      runs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    out.micros.push_back(upper_median(runs, NAN));
    const Sscan_walls& walls = front.result();

    std::vector<Ref_point> pts;
    for (std::size_t b = 0; b < s.ranges.size(); ++b) {
      const double r = s.ranges[b];
      // A skipped beam keeps its number out of pts, and the points after it keep their own. With
      // beams 10, 11 and 13 valid, 13 - 11 = 2 exceeds the default max_beam_gap of 1, so the
      // reference run ends at 11.
      if (!std::isfinite(r) || r < 0.05 || r >= s.range_max) continue;
      const double a = s.angle_min + static_cast<double>(b) * s.angle_increment;
      pts.push_back({r * std::cos(a), r * std::sin(a), static_cast<int>(b), a});
    }
    const std::vector<Ref_segment> lines = reference_lines(pts, ref);
    const std::vector<Ref_corner> corners = reference_corners(lines, ref);
    ++out.scans;
    // A scan without a reference line counts in scans but not in with_wall, so it doesn't lower
    // the share of walls found.
    if (!lines.empty()) {
      ++out.with_wall;
      const Ref_segment& longest = *std::max_element(
          lines.begin(), lines.end(),
          [](const Ref_segment& a, const Ref_segment& b) { return a.length() < b.length(); });
      bool found = false;
      for (const Swall_segment& f : walls.segments) found = found || same_wall(f, longest);
      if (found) ++out.wall_found;
      if (!found && verbose) {
        std::fprintf(stderr, "scan %zu: longest (%.3f,%.3f)-(%.3f,%.3f) %d pts not found\n", i,
                     longest.x1, longest.y1, longest.x2, longest.y2, longest.points);
        for (const Ref_segment& r : lines)
          std::fprintf(stderr, "   ref %.4f %.4f %.4f %.4f %d\n", r.x1, r.y1, r.x2, r.y2, r.points);
        for (const Swall_segment& f : walls.segments) {
          const double d = std::min(std::hypot(f.x1 - longest.x1, f.y1 - longest.y1) +
                                        std::hypot(f.x2 - longest.x2, f.y2 - longest.y2),
                                    std::hypot(f.x2 - longest.x1, f.y2 - longest.y1) +
                                        std::hypot(f.x1 - longest.x2, f.y1 - longest.y2));
          if (d < 1e9)
            std::fprintf(stderr, "   front (%.3f,%.3f)-(%.3f,%.3f) %d pts rms %.4f\n", f.x1, f.y1,
                         f.x2, f.y2, f.inliers, f.rms);
        }
      }
    }
    out.front_corners += walls.corners.size();
    out.ref_corners += corners.size();
    // Each front corner looks up its nearest reference corner without reserving it, so two front
    // corners may share one and joint is bounded by front_corners. Without reference corners best
    // stays infinite and the corner is passed over. A distance of 0.05 m counts as joint only,
    // 0.02 m as joint and agreeing.
    for (const Swall_corner& c : walls.corners) {
      double best = INFINITY;
      for (const Ref_corner& r : corners) best = std::min(best, std::hypot(c.x - r.x, c.y - r.y));
      if (best > kCornerMatch) continue;
      ++out.joint;
      out.corner_distance.push_back(best);
      if (best <= kCornerAgree) ++out.agree;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  return run_tool("kinkfit_eval", kUsage, [&] {
    Arguments args(argc, argv, 1);
    std::vector<std::string> logs;
    bool verbose = false;
    // The option loop ends before the first log is read, so a --set written after a log name still
    // applies to that log.
    Sscan_walls_params params;
    while (!args.done()) {
      const std::string arg = args.take();
      if (arg == "-h" || arg == "--help") throw Usage_error("");
      if (arg == "-v") {
        verbose = true;
        continue;
      }
      if (arg == "--set") {
        const std::string setting = args.value_of(arg);
        const std::size_t eq = setting.find('=');
        double value = 0.0;
        // The npos test has to come first: npos + 1 wraps to 0, and substr would then hand the
        // whole text to parse_double. The split is at the first '=', so "a=1=2" gives the name "a"
        // and the value text "1=2".
        if (eq == std::string::npos || !parse_double(setting.substr(eq + 1), value) ||
            !set_scan_walls_param(params, setting.substr(0, eq), value))
          throw Usage_error("--set: bad setting " + quoted_excerpt(setting));
        continue;
      }
      if (arg.size() > 1 && arg[0] == '-')
        throw Usage_error("unknown option " + quoted_excerpt(arg));
      logs.push_back(arg);
    }
    if (logs.empty()) throw Usage_error("no laser log given");
    std::printf(
        "| log | scans | longest wall found | corners front / ref | jointly found | within 3 cm "
        "| median corner offset (cm) | median / mean time per scan (us) |\n"
        "|---|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const std::string& log : logs) {
      const std::vector<Laser_scan> scans = read_laser_log(log);
      const Log_result r = evaluate(scans, params, verbose);
      double mean = 0.0;
      for (double m : r.micros) mean += m;
      // read_laser_log throws when it finds no scan, and evaluate adds one time per scan, so the
      // divisor is at least 1.
      mean /= static_cast<double>(r.micros.size());
      // Without a slash find_last_of gives npos, and adding 1 wraps to 0, which keeps the whole
      // name; "data/a.log" becomes "a.log".
      const std::string name = log.substr(log.find_last_of('/') + 1);
      // The max with 1 turns a share with nothing to count into 0 % instead of a division by zero.
      // The factor 100 on the corner median converts metres to centimetres.
      std::printf(
          "| %s | %zu | %.1f %% (%zu of %zu) | %zu / %zu | %zu | %.1f %% | %.2f | %.1f / %.1f |\n",
          name.c_str(), r.scans, 100.0 * r.wall_found / std::max<std::size_t>(1, r.with_wall),
          r.wall_found, r.with_wall, r.front_corners, r.ref_corners, r.joint,
          100.0 * r.agree / std::max<std::size_t>(1, r.joint),
          100.0 * upper_median(r.corner_distance, NAN), upper_median(r.micros, NAN), mean);
    }
    return 0;
  });
}
