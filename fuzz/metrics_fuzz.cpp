// Arbitrary bytes as a ground-truth and a tracks CSV (split at the first "\n\n\n"),
// scored against each other. Bad files may only end in ParseError and invalid arguments
// in std::invalid_argument; the counts of a score must add up.

#include "fuzz_input.h"

#include <metrics/csv.h>
#include <metrics/mot.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t cut = text.find("\n\n\n");
  std::istringstream truth_in(text.substr(0, cut));
  std::istringstream tracks_in(cut == std::string::npos ? std::string() : text.substr(cut + 3));
  try {
    const auto truth = metrics::parse_observations(truth_in, "truth");
    const auto tracks = metrics::parse_observations(tracks_in, "tracks");
    const metrics::MotSummary s = metrics::evaluate(truth, tracks, metrics::kDefaultThreshold);
    FUZZ_CHECK(s.num_objects == truth.size() && s.num_predictions == tracks.size(), "row counts");
    FUZZ_CHECK(s.num_detections == s.num_matches + s.num_switches,
               "detections != matches + switches");
    FUZZ_CHECK(s.num_detections + s.num_misses == s.num_objects, "detections + misses != objects");
    FUZZ_CHECK(s.num_detections + s.num_false_positives == s.num_predictions,
               "detections + fp != predictions");
    FUZZ_CHECK(s.idtp + s.idfn == s.num_objects && s.idtp + s.idfp == s.num_predictions,
               "identity counts");
    FUZZ_CHECK(s.mostly_tracked + s.partially_tracked + s.mostly_lost == s.num_unique_objects,
               "track classes");
    FUZZ_CHECK(s.gospa.size() == s.num_frames, "one GOSPA value per frame");
    for (const auto& g : s.gospa)
      FUZZ_CHECK(std::isfinite(g.value) && g.value >= 0.0, "GOSPA value %g", g.value);
    if (s.num_detections > 0)
      FUZZ_CHECK(s.motp >= 0.0 && s.motp <= metrics::kDefaultThreshold, "MOTP %g", s.motp);
  } catch (const metrics::ParseError&) {
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
