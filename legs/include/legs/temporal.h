#pragma once
// What the previous scans tell about the current one:
// - the static background: returns that have stayed in place for a while (walls,
//   furniture) are not legs, however leg-like their shape; a leg never rests that long.
//   The background is kept in a fixed frame: consecutive scans are matched to follow the
//   sensor's own motion (scan_matching.h), so it works on a moving robot too;
// - still objects the background has not caught yet (it follows the sensor by chaining
//   scan matches, which drift): a candidate whose returns were already there in the
//   previous scan and in the scan about reference_age before, matched directly to the
//   current one, is not a leg. A walking leg rests on the floor for less than that;
// - the score history: a leg's score is smoothed over the scans in which a candidate was
//   seen near the same place, so a single leg-like flicker does not become a leg;
// - the candidates' tracks (for the temporal model): a leg that slows down or stops looks
//   still, like furniture, but its track has moved, or it stepped where an earlier scan saw
//   through to something farther (free space). Its track keeps both while it stands, and
//   its score is held up for a while; furniture was there all along, or came into view
//   from behind something nearer, and has neither.
// A scan whose time does not follow the previous one (a gap or a step back) starts afresh.
// A person who stands still for longer than static_time fades into the background.

#include <legs/scan.h>
#include <legs/scan_matching.h>
#include <legs/segmentation.h>

#include <array>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

namespace legs {

// s: the longest reference_age the front ends take; a leg rests far shorter, and each
// second kept holds every scan of that second.
constexpr double kMaxReferenceAge = 10.0;
// s: the longest hold_time the front ends take; a person who stands longer is standing.
constexpr double kMaxHoldTime = 10.0;

struct Temporal_params {
  double cell_size = 0.05;      // m: background grid cell
  double static_time = 1.0;     // s: a cell occupied this long is background
  double occlusion_time = 1.5;  // s: a background cell survives being hidden this long
  // Share of the scans since a cell was first hit in which it was hit again: walls and
  // furniture are hit in nearly all, the path of a person walking to and fro in few.
  double static_share = 0.6;
  double static_fraction = 0.5;       // a cluster with this share of points on background is it
  double association_distance = 0.5;  // m: a candidate's predecessor in the previous scan
  double new_score_weight = 0.6;      // weight of the current score in the smoothed one
  double max_scan_gap = 1.0;          // s: longer gaps start afresh
  bool follow_motion = true;          // match consecutive scans; false: the sensor stays put
  // s: age of the earlier scan the candidates are compared with; 0 turns the check off.
  // The scans of that long are kept: the front ends take at most kMaxReferenceAge.
  double reference_age = 0.8;
  double reference_tolerance = 0.05;  // m: a return this close to one of then is still there
  // s: until a scan reference_age old exists (after a reset), the oldest scan at least this
  // old is compared with instead: a robot that starts among furniture sees it all at once.
  // Shorter than a step, so a planted leg seldom looks still; 0 waits for reference_age.
  double startup_reference_age = 0.3;
  // The candidates' tracks (fixed frame): a candidate continues the nearest track within
  // track_distance (closest pairs first); a track not continued for track_coast ends.
  // A leg swings less than that between scans; its partner hides it for a few scans.
  double track_distance = 0.4;  // m
  double track_coast = 0.5;     // s
  // m: an earlier scan saw through a return's place when its beam there reached this much
  // farther (on both neighbouring beams too): the place was free space then.
  double see_through_margin = 0.1;
  // A candidate whose track has moved (hold_travel) or came from free space
  // (hold_seen_through) has walked: when its evidence turns still (it slows down, stops),
  // a smoothed score of at least hold_min_score (a leg, or nearly) decays with this time
  // constant instead of following the new score. 0: no hold. Furniture seldom shows
  // either, and seldom scores that high, so it gets none.
  double hold_time = 5.0;          // s
  double hold_travel = 0.4;        // m: more than a robot's matching drift moves furniture
  double hold_seen_through = 0.6;  // of its returns, at some scan of its track
  double hold_min_score = 0.5;
  Matching_params matching;
};

// What the previous scans saw where a candidate is, as inputs for a classifier that learns
// the rules above instead of applying them: a leg swings (its returns and its position
// change from scan to scan), furniture stays.
enum Temporal_feature : int {
  kPreviousShare,    // share of its returns near a return of the previous scan; -1: none
  kReferenceShare,   // the same for the scan about reference_age before; -1: none yet
  kBackgroundShare,  // share of its returns on static background cells
  kBackgroundAge,    // s: mean time its returns' cells have been occupied, at most 5
  kDisplacement,     // m: to the nearest candidate of the previous scan, at most 1
  kWidthChange,      // m: width minus that candidate's, clipped to ±1; 0: none
  kCountChange,      // relative change of the point count from that candidate's; 0: none
  kPairDistance,     // m: to the nearest other candidate of this scan, at most 1
  // What the candidate's track has shown: a leg that stops has walked there (its track
  // moved) or stepped into free space; furniture was there all along, or was hidden.
  kTrackAge,     // s: since its track was first seen, at most 5
  kTrackTravel,  // m: farthest its track has been from where it was first seen, at most 1
  kSeenThrough,  // share of its returns whose place the previous or the earlier scan saw through
  kTrackSeenThrough,  // the most kSeenThrough of its track so far
  kTemporalFeatureCount
};
using Temporal_evidence = std::array<float, kTemporalFeatureCount>;

class Temporal_filter {
 public:
  explicit Temporal_filter(const Temporal_params& params = {});

  // For the candidates of one scan (with their centroids and classifier scores) returns the
  // smoothed scores, 0 for a candidate on the static background; then learns the scan.
  std::vector<double> update(const Laser_scan& scan, const std::vector<const Cluster*>& candidates,
                             const std::vector<Point>& centres, const std::vector<double>& scores);

  // The learned alternative to update(): the evidence for each candidate (centres in the
  // sensor frame); then learns the scan. Follow it with smooth() on the same candidates.
  std::vector<Temporal_evidence> observe(const Laser_scan& scan,
                                         const std::vector<const Cluster*>& candidates,
                                         const std::vector<Point>& centres);
  // The scores of the candidates of the last observe(), smoothed over their predecessors
  // (held up for a track that has walked, see hold_time).
  std::vector<double> smooth(const std::vector<double>& scores);

  void reset();

  // The sensor's pose in the frame of the first scan since the last reset.
  const Pose2& pose() const { return pose_; }

 private:
  struct Cell {
    double since = 0.0;      // time the cell became occupied (relative to origin_)
    double last_seen = 0.0;  // time it was last hit
    long since_scan = 0;     // scan count at since
    long hits = 0;           // scans that hit it since then
  };
  std::uint64_t key(const Point& world) const;
  bool is_background(const Cluster& cluster, double t) const;
  std::size_t on_background(const Cluster& cluster, double t) const;  // its returns there
  double background_share(const Cluster& cluster, double t) const;
  double background_age(const Cluster& cluster, double t) const;
  // The candidates whose returns were there in the previous scan and in the reference
  // scan too.
  std::vector<bool> still_since_reference(const std::vector<const Cluster*>& candidates,
                                          const std::vector<Point>& points, double t);
  void forget_old_cells(double t);
  // Starts afresh after a gap and follows the sensor's motion to `points`; returns the
  // scan's time since the origin.
  double follow(const Laser_scan& scan, const std::vector<Point>& points);
  std::vector<double> smooth(const std::vector<Point>& world, const std::vector<double>& scores);
  void learn(const Laser_scan& scan, const std::vector<Point>& points, double t);

  Temporal_params params_;
  std::unordered_map<std::uint64_t, Cell> cells_;
  double origin_ = 0.0;  // time of the first scan since the last reset
  double previous_time_ = 0.0;
  bool started_ = false;
  int scans_since_pruning_ = 0;
  long scan_count_ = 0;
  Pose2 pose_;
  Pose2 last_motion_;
  std::vector<Point> previous_points_;
  std::vector<Point> previous_centres_;  // fixed frame
  std::vector<double> previous_scores_;
  struct Past_scan {
    double time = 0.0;  // relative to origin_
    Pose2 pose;
    std::vector<Point> points;  // own frame
    Laser_scan scan;            // its beams: what it saw through
  };
  std::deque<Past_scan> past_;  // the scans of the last reference_age and a bit, oldest first
  std::vector<Point> observed_centres_;  // fixed frame: those of the last observe()
  struct Observed {
    Point centre;  // fixed frame
    double width = 0.0;
    double count = 0.0;
  };
  std::vector<Observed> observed_;  // the candidates of the last observe()
  struct Track {
    Point first;  // fixed frame
    Point last;
    double born = 0.0;    // relative to origin_
    double seen = 0.0;    // last continued
    double travel = 0.0;  // m: farthest from first so far
    double seen_through = 0.0;
  };
  std::vector<Track> tracks_;
  std::vector<bool> held_;    // per candidate of the last observe(): its track has walked
  double hold_weight_ = 0.0;  // the new score's weight in a held candidate's smoothed one
  // Continues or starts the tracks of the candidates (fixed-frame centres) and returns each
  // candidate's track.
  std::vector<std::size_t> follow_tracks(const std::vector<Point>& world, double t);
  Laser_scan previous_scan_;  // beams only: what the previous scan saw through
  // The pose that moves the current scan's points (`points`) into an earlier scan's frame.
  Pose2 to_past(const Past_scan& then, const std::vector<Point>& points) const;
  // The latest scan at least reference_age old, or just after a reset a stand-in; null
  // when there is none.
  const Past_scan* reference_scan(double t) const;
};

}  // namespace legs
