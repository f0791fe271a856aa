// Arbitrary bytes as each input file of the tools: detections CSV, NAME=VALUE parameter
// files and pedestrian trajectory files (turned into scans as the evaluation does).
// Bad input may only end in Input_error, or for a sequence too long to scan, in the
// evaluation's runtime_error.

#include "fuzz_input.h"
#include "memory_file.h"

#include <detections_csv.h>
#include <evaluation.h>
#include <html_replay.h>
#include <input_error.h>
#include <param_settings.h>
#include <replay.h>
#include <trajectories.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static Memory_file file;
  const std::string& path = file.hold(data + 1, size - 1);
  try {
    switch (data[0] % 3) {
      case 0: {
        const std::vector<Scan> scans = read_detections_csv(path);
        for (size_t i = 1; i < scans.size(); ++i) {
          FUZZ_CHECK(scans[i].time >= scans[i - 1].time, "scan times go back");
        }
        for (const Scan& s : scans) FUZZ_CHECK(std::isfinite(s.time), "non-finite scan time");
        std::ostringstream out;
        write_detections_csv(out, scans);
        // Both pictures, the detections standing in for tracks too: any finite coordinates,
        // however far apart or close, must draw.
        Sequence points;
        for (const Scan& s : scans) {
          Frame frame{s.time, {}};
          for (std::size_t i = 0; i < s.detections.size(); ++i)
            frame.points.push_back(
                Labelled_point{static_cast<int>(i), s.detections[i].x, s.detections[i].y});
          points.push_back(frame);
        }
        const Plot_input picture{&scans, &points, &points, "fuzz", {}};
        std::ostringstream svg;
        write_svg(svg, picture);
        std::ostringstream html;
        write_html_replay(html, picture);
        break;
      }
      case 1: {
        const std::vector<Param_setting> settings = read_params_file(path);
        for (const Param_setting& p : settings) FUZZ_CHECK(!p.name.empty(), "empty parameter name");
        // Names, ranges and the rules between values, as every tool checks them.
        check_params(settings);
        break;
      }
      default: {
        const Sequence seq = load_trajectories(path);
        // As recorded, and at the two scan periods of the shipped settings.
        for (double step : {0.0, 0.4, 0.1}) {
          try {
            (void)scanned_truth(seq, step);
          } catch (const Input_error&) {
            throw;
          } catch (const std::runtime_error&) {
          }
        }
        break;
      }
    }
  } catch (const Input_error&) {
    // The designed way out for bad input.
  }
  return 0;
}
