// Arbitrary bytes as each input file of the tools: detections CSV, NAME=VALUE parameter
// files and pedestrian trajectory files (with the resampling the evaluation applies).
// Bad input may only end in Input_error.

#include "fuzz_input.h"
#include "memory_file.h"

#include <detections_csv.h>
#include <input_error.h>
#include <param_settings.h>
#include <trajectories.h>

#include <cmath>
#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static MemoryFile file;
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
        break;
      }
      case 1: {
        for (const Param_setting& p : read_params_file(path)) FUZZ_CHECK(!p.name.empty(), "empty parameter name");
        break;
      }
      default: {
        const Sequence seq = load_trajectories(path);
        // The evaluation's two scan periods.
        for (double step : {0.4, 0.1}) {
          const Sequence r = resample(seq, step);
          const Sequence f = fill_gaps(r, step);
          (void)frame_interval(f);
        }
        break;
      }
    }
  } catch (const Input_error&) {
    // The designed way out for bad input.
  }
  return 0;
}
