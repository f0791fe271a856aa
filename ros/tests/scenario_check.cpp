// Drives one node through a scripted scenario and checks what it publishes.
//   scenario_check tracker   against strider_tracker
//   scenario_check lines     against kinkfit_lines
//   scenario_check stamps    against strider_tracker, on a stream with late and unstamped scans
// Input and output run in lock step: every message waits for the node's answer with the
// same stamp, so the result does not depend on timing. Exit status 0 when all checks pass.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <ros/ros.h>
#include <sensor_msgs/LaserScan.h>
#include <sensor_msgs/PointCloud.h>
#include <std_msgs/String.h>
#include <visualization_msgs/Marker.h>
#include <visualization_msgs/MarkerArray.h>

#include "check_support.h"

namespace {

using ros_check::fail;
using ros_check::failures;
using ros_check::wait_for;

// Streams the parts one after another into a single string with no separator, so str("scan ", 3,
// ": ") gives "scan 3: ". Doubles come out in the stream's default six significant digits.
template <typename... T>
std::string str(const T&... parts) {
  std::ostringstream s;
  (s << ... << parts);
  return s.str();
}

// Files messages under their header stamp so that a runner can ask for the answer to one given
// scan. M needs a std_msgs header, and a second message with the same stamp replaces the first.
// The callbacks run inside wait_for's spinOnce, on the thread that reads msgs, so no lock is
// needed. Subscribers hold a raw pointer to the object, which is why it is declared before them
// and destroyed after them.
template <typename M>
struct ByStamp {
  std::map<ros::Time, M> msgs;
  void on(const boost::shared_ptr<const M>& m) { msgs[m->header.stamp] = *m; }
  // Uses count rather than operator[], which would insert an empty message and make the stamp look
  // answered from then on.
  bool has(const ros::Time& t) const { return msgs.count(t) != 0; }
};

// Finds a channel by name and returns a pointer into pc, valid while pc lives and is not changed.
// Null means that no channel has the name, so callers test it before reading.
const std::vector<float>* channel(const sensor_msgs::PointCloud& pc, const std::string& name) {
  for (const auto& c : pc.channels)
    if (c.name == name) return &c.values;
  return nullptr;
}

// ---------------------------------------------------------------- tracker

struct Person {
  double x, y;
};

// Plays 20 scans with two people, then empty scans until the tracks are gone, comparing tracks,
// states and markers with each other and with the known positions. A wrong value is counted and
// the run goes on; a missing answer, a missing channel or unequal lengths end it at once, because
// the later steps would have nothing valid to index.
int run_tracker(ros::NodeHandle& nh) {
  ros::Publisher det_pub = nh.advertise<geometry_msgs::PoseArray>("detections", 100);
  ByStamp<geometry_msgs::PoseArray> tracks;
  ByStamp<sensor_msgs::PointCloud> states;
  std::map<ros::Time, visualization_msgs::MarkerArray> markers;
  auto s1 = nh.subscribe("tracks", 100, &ByStamp<geometry_msgs::PoseArray>::on, &tracks);
  auto s2 = nh.subscribe("track_states", 100, &ByStamp<sensor_msgs::PointCloud>::on, &states);
  // A marker array has no header of its own: it is filed under its first marker's stamp, and
  // an empty one under the stamp of the scan most recently sent.
  ros::Time last_sent;
  auto s3 = nh.subscribe<visualization_msgs::MarkerArray>(
      "track_markers", 100, [&](const visualization_msgs::MarkerArray::ConstPtr& m) {
        markers[m->markers.empty() ? last_sent : m->markers.front().header.stamp] = *m;
      });
  // Connections are needed in both directions before the first scan: a detection published without
  // a subscriber is lost, and so is an answer sent before this node's subscription is connected.
  // Either loss would later show up as a timeout on scan 0.
  if (!wait_for(
          [&] {
            return det_pub.getNumSubscribers() > 0 && s1.getNumPublishers() > 0 &&
                   s2.getNumPublishers() > 0 && s3.getNumPublishers() > 0;
          },
          20.0)) {
    fail("strider_tracker did not connect within 20 s");
    return 1;
  }

  const std::string frame = "odom";
  const int walking_scans = 20, max_empty_scans = 60;
  // Carried across scans: person_of_id catches an id that changes person, while ids_of catches a
  // person whose id changes.
  std::map<int, int> person_of_id;       // id -> index of the person it follows
  std::vector<std::set<int>> ids_of(2);  // person -> ids seen on them
  std::set<int> previous_ids, all_ids;
  int scans_with_both = 0, empty_scans = 0;
  bool gone = false;

  for (int k = 0; k < walking_scans + max_empty_scans && !gone; ++k) {
    const bool walking = k < walking_scans;
    // Two people walking side by side, 3 m apart, 0.5 m/s, with a little detector jitter.
    const double jitter = (k % 2 ? 0.02 : -0.02);
    // Both people shift by the same jitter, so they stay exactly 3 m apart: y is 1.48 and -1.52 at
    // k = 0, then 1.52 and -1.48 at k = 1. A step of 0.1 m per 0.2 s makes the 0.5 m/s.
    const std::vector<Person> people = {{0.5 + 0.1 * k, 1.5 + jitter},
                                        {0.5 + 0.1 * k, -1.5 + jitter}};

    geometry_msgs::PoseArray det;
    det.header.frame_id = frame;
    // At 1.7e9 s a double still resolves about 0.24 microseconds, while a 32-bit float moves in
    // steps of 128 s, so a stamp squeezed through a float would not come back equal and the wait
    // below would time out.
    det.header.stamp = ros::Time(1.7e9 + 0.2 * k);  // a realistic epoch: times must survive it
    // After the walking phase the array is still published, but with no poses: the tracker needs
    // the passing stamps to let its tracks go, and it must answer these scans too.
    if (walking) {
      for (const Person& p : people) {
        geometry_msgs::Pose pose;
        pose.position.x = p.x;
        pose.position.y = p.y;
        pose.orientation.w = 1.0;
        det.poses.push_back(pose);
      }
    }
    const ros::Time t = det.header.stamp;
    // Set before publishing, since the marker callback reads it during the wait that follows.
    last_sent = t;
    det_pub.publish(det);
    if (!wait_for([&] { return tracks.has(t) && states.has(t) && markers.count(t); }, 10.0)) {
      fail(str("no complete answer to scan ", k, " within 10 s"));
      return 1;
    }
    // The wait has shown that all three entries exist, so operator[] inserts nothing here.
    // References into a std::map also stay valid when later messages are added.
    const auto& poses = tracks.msgs[t];
    const auto& st = states.msgs[t];
    const auto& ma = markers[t];
    const std::string at = str("scan ", k, ": ");

    if (poses.header.frame_id != frame || st.header.frame_id != frame)
      fail(at + "outputs are not in the detections' frame");
    const auto* ids_ch = channel(st, "id");
    const auto* prob_ch = channel(st, "probability_of_detection");
    const auto* cxx = channel(st, "cov_xx");
    const auto* cyy = channel(st, "cov_yy");
    const auto* cxy = channel(st, "cov_xy");
    if (!ids_ch || !prob_ch || !cxx || !cyy || !cxy) {
      fail(at +
           "track_states lacks one of the channels id, probability_of_detection, cov_xx, cov_yy, "
           "cov_xy");
      return 1;
    }
    // All six lengths must agree before the loop below, which uses one index for the poses, the
    // points and the channels.
    const std::size_t n = poses.poses.size();
    if (st.points.size() != n || ids_ch->size() != n || prob_ch->size() != n || cxx->size() != n ||
        cyy->size() != n || cxy->size() != n) {
      fail(at + "tracks and track_states disagree on the number of tracks");
      return 1;
    }

    std::set<int> ids;
    for (std::size_t i = 0; i < n; ++i) {
      // Point cloud channels hold 32-bit floats, so the id is rounded back to an integer. Whole
      // numbers survive this exactly up to 2^24.
      const int id = static_cast<int>(std::lround((*ids_ch)[i]));
      ids.insert(id);
      all_ids.insert(id);
      const auto& pos = poses.poses[i].position;
      // Poses carry doubles and cloud points carry floats, so the two positions are compared to
      // within 1 mm rather than for equality.
      if (std::hypot(pos.x - st.points[i].x, pos.y - st.points[i].y) > 1e-3)
        fail(at + str("track ", id, ": tracks and track_states give different positions"));
      const double p = (*prob_ch)[i], xx = (*cxx)[i], yy = (*cyy)[i], xy = (*cxy)[i];
      // Written as a negated range test so that NaN fails too: every ordered comparison with NaN
      // is false.
      if (!(p >= 0.0 && p <= 1.0))
        fail(at + str("track ", id, ": probability ", p, " outside [0, 1]"));
      // A symmetric 2x2 matrix with a positive diagonal is positive semi-definite when its
      // determinant is not negative. With xx = yy = 0.04 and xy = 0.05 it is 0.0016 - 0.0025 =
      // -0.0009, which fails. The 1e-9 leaves room for float rounding.
      if (!(xx > 0.0 && yy > 0.0 && xx * yy - xy * xy >= -1e-9))
        fail(at + str("track ", id, ": covariance is not positive semi-definite"));
      if (walking) {
        int nearest = std::hypot(pos.x - people[0].x, pos.y - people[0].y) <
                              std::hypot(pos.x - people[1].x, pos.y - people[1].y)
                          ? 0
                          : 1;
        const double d = std::hypot(pos.x - people[nearest].x, pos.y - people[nearest].y);
        // The limit of 0.5 m is far below the 3 m between the people, so a track within it can
        // belong to just one of them.
        if (d > 0.5) fail(at + str("track ", id, " is ", d, " m from the nearest person"));
        // The old owner is looked up before being overwritten below. As the new owner is then
        // stored, one jump is reported once and not again on every later scan.
        auto known = person_of_id.find(id);
        if (known != person_of_id.end() && known->second != nearest)
          fail(at + str("id ", id, " jumped from one person to the other"));
        person_of_id[id] = nearest;
        ids_of[nearest].insert(id);
      }
    }
    // The set drops duplicates, so it is smaller than n exactly when an id occurs twice.
    if (ids.size() != n) fail(at + "two tracks share an id");

    // Markers: one of each kind per track, labelled with its id; deletions for vanished ids.
    std::map<std::string, std::set<int>> added, deleted;
    // Sorts the markers by action and namespace into sets of ids, which are then compared as whole
    // sets with the tracks.
    for (const auto& m : ma.markers) {
      if (m.header.frame_id != frame || m.header.stamp != t)
        fail(at + "marker with a wrong header");
      if (m.action == visualization_msgs::Marker::ADD) {
        added[m.ns].insert(m.id);
        if (m.ns == "label" && m.text != std::to_string(m.id))
          fail(at + str("label of track ", m.id, " reads '", m.text, "'"));
        if (m.ns == "person" && m.type != visualization_msgs::Marker::CYLINDER)
          fail(at + "person marker is not a cylinder");
      } else if (m.action == visualization_msgs::Marker::DELETE) {
        deleted[m.ns].insert(m.id);
      }
    }
    // Ids present in the previous scan but not in this one: {1, 2} followed by {2} gives {1}, and
    // each marker namespace must then delete exactly id 1.
    std::set<int> vanished;
    for (int id : previous_ids)
      if (!ids.count(id)) vanished.insert(id);
    // Indexing a namespace that sent nothing yields an empty set, which is the right answer when
    // there are no tracks or no deletions. A missing, extra or repeated deletion in a later scan
    // makes the sets differ.
    for (const char* ns : {"person", "label", "covariance"}) {
      if (added[ns] != ids) fail(at + str("'", ns, "' markers do not match the tracks"));
      if (deleted[ns] != vanished)
        fail(at + str("'", ns, "' deletions do not match the tracks that went"));
    }

    // Counts k = 15 to 19, and the check after the loop wants all five. Earlier scans may have
    // fewer tracks while the tracker is still confirming them.
    if (walking && k >= walking_scans - 5 && n == 2) ++scans_with_both;
    if (!walking) {
      ++empty_scans;
      // One more scan after the last track went: deletions must not be repeated.
      gone = ids.empty() && previous_ids.empty();
    }
    // Has to come last: the deletion check and the end test above both need the ids of the scan
    // before. If the last track goes at k = 30, gone is still false there and becomes true at k =
    // 31, the 12th empty scan, which is why the summary prints one less, 11.
    previous_ids = ids;
  }

  if (scans_with_both != 5)
    fail("the two people were not both tracked over the last 5 walking scans");
  // A person who was never tracked has zero ids and fails here as well as one who had several.
  for (int p = 0; p < 2; ++p)
    if (ids_of[p].size() != 1)
      fail(str("person ", p, " was followed by ", ids_of[p].size(), " ids"));
  if (!ids_of[0].empty() && ids_of[0] == ids_of[1]) fail("both people carry the same id");
  if (!gone) fail(str("tracks still present after ", max_empty_scans, " scans without detections"));
  std::printf("tracker: ids seen %zu, tracks gone after %d empty scans\n", all_ids.size(),
              empty_scans - 1);
  return failures ? 1 : 0;
}

// ---------------------------------------------------------------- stamps

// One person walking through a stream with the faults of real ones: every twentieth scan
// repeated 1 ms older (a merged stream), one scan without a stamp, then the whole stream
// again from its first stamp (a bag in a loop). The late and the unstamped messages are
// dropped without an answer, the person keeps one track (id and serial) until the loop, and
// the loop restarts the tracker with a new serial.
int run_stamps(ros::NodeHandle& nh) {
  // The steps are: send a regular scan, wait for its answer, record the ids and serials, then
  // perhaps send a faulty message without waiting. A wrong answer to such a message is caught at
  // the end through its stamp left in states.
  ros::Publisher det_pub = nh.advertise<geometry_msgs::PoseArray>("detections", 100);
  ByStamp<sensor_msgs::PointCloud> states;
  auto sub = nh.subscribe("track_states", 100, &ByStamp<sensor_msgs::PointCloud>::on, &states);
  if (!wait_for([&] { return det_pub.getNumSubscribers() > 0 && sub.getNumPublishers() > 0; },
                20.0)) {
    fail("strider_tracker did not connect within 20 s");
    return 1;
  }
  const double t0 = 1.7e9, period = 0.2;
  const int scans = 60;
  // The position depends on k alone, so a late copy shows the person exactly where the scan it
  // repeats did, and the second pass walks the same path again.
  const auto send = [&](const ros::Time& stamp, int k) {
    geometry_msgs::PoseArray det;
    det.header.frame_id = "odom";
    det.header.stamp = stamp;
    geometry_msgs::Pose pose;
    pose.position.x = 0.5 + 0.1 * k;
    pose.position.y = 1.0;
    pose.orientation.w = 1.0;
    det.poses.push_back(pose);
    det_pub.publish(det);
  };
  // Stamps that must get no answer: the late copies after k = 10, 30 and 50 and the zero stamp,
  // four in all.
  std::set<ros::Time> dropped;
  std::set<std::pair<int, long>> tracks_before_loop;  // (id, serial) once confirmed
  std::set<long> serials_after_loop;
  int first_confirmed = -1;
  for (int pass = 0; pass < 2; ++pass) {
    for (int k = 0; k < (pass == 0 ? scans : 20); ++k) {
      // Both passes compute the stamp with the same expression, so pass 1 repeats the stamps of
      // pass 0 exactly and its first scan jumps back by almost 12 s.
      const ros::Time t(t0 + period * k);
      send(t, k);
      if (!wait_for([&] { return states.has(t); }, 10.0)) {
        fail(str("pass ", pass, " scan ", k, ": no answer within 10 s"));
        return 1;
      }
      // Copied, not referenced, because the entry is erased next. Without the erase, the wait in
      // pass 1 would be satisfied at once by the answer from pass 0.
      const sensor_msgs::PointCloud st = states.msgs[t];
      states.msgs.erase(t);  // the loop sends the same stamps again
      const auto* ids = channel(st, "id");
      const auto* serials = channel(st, "serial");
      if (!ids || !serials || ids->size() != st.points.size() ||
          serials->size() != st.points.size()) {
        fail(str("scan ", k, ": track_states lacks the id or serial channel"));
        return 1;
      }
      for (std::size_t i = 0; i < ids->size(); ++i) {
        const int id = static_cast<int>(std::lround((*ids)[i]));
        const long serial = std::lround((*serials)[i]);
        if (pass == 0)
          tracks_before_loop.insert({id, serial});
        else
          serials_after_loop.insert(serial);
      }
      // Set before the next test, so the scan that first shows a track must already show exactly
      // one, as must all later scans of pass 0. Until then an empty answer is accepted.
      if (pass == 0 && first_confirmed < 0 && !ids->empty()) first_confirmed = k;
      if (pass == 0 && first_confirmed >= 0 && ids->size() != 1)
        fail(str("scan ", k, ": ", ids->size(), " tracks, expected the one person"));
      // Sent after scan k has been answered, so the tracker has already seen a stamp 1 ms newer
      // than this one.
      if (pass == 0 && k % 20 == 10) {
        const ros::Time late(t.toSec() - 0.001);
        dropped.insert(late);
        send(late, k);
      }
      // A zero ros::Time is what a header holds when nobody has set its stamp. At k = 30 it
      // follows directly after a late copy, so two messages to be dropped arrive in a row.
      if (pass == 0 && k == 30) {
        dropped.insert(ros::Time(0));
        send(ros::Time(0), k);
      }
    }
  }
  // Everything sent before the last answered scan has been handled by now.
  for (const ros::Time& t : dropped)
    if (states.has(t)) fail("the message stamped " + std::to_string(t.toSec()) + " was answered");
  // Still -1 if no track ever appeared. The limit of k = 10 allows 2 s of walking before the first
  // track.
  if (first_confirmed < 0 || first_confirmed > 10) fail("the person was not confirmed early");
  if (tracks_before_loop.size() != 1)
    fail(str("the person had ", tracks_before_loop.size(), " (id, serial) pairs before the loop"));
  // The order of the tests matters: begin() is dereferenced only once the sets are known not to be
  // empty. No serial at all in pass 1 also fails, since the size is then 0.
  if (serials_after_loop.size() != 1 ||
      (!tracks_before_loop.empty() &&
       *serials_after_loop.begin() <= tracks_before_loop.begin()->second))
    fail("after the loop the person does not carry one new, larger serial");
  std::printf("stamps: %zu messages dropped, serials before and after the loop differ\n",
              dropped.size());
  return failures ? 1 : 0;
}

// ---------------------------------------------------------------- lines

struct Segment {
  // The form y = a*x + b cannot hold a vertical wall, and make_scan needs b other than 0, because
  // a line through the sensor has no single range per beam.
  double a, b, x_from, x_to;  // points on y = a*x + b at these x
};

// The beams run from 0.2 rad to 0.2 + 2200 * 0.001 = 2.4 rad, and the segments used in the cases
// lie within that sector.
constexpr float kAngleMin = 0.2f, kAngleInc = 0.001f;
constexpr int kBeams = 2201;

// A scan whose returns lie on the given segments: every beam between a segment's two ends
// hits its line. The other beams carry every kind of "no return" the node has to skip.
sensor_msgs::LaserScan make_scan(const std::vector<Segment>& segs, const ros::Time& t) {
  sensor_msgs::LaserScan s;
  s.header.frame_id = "laser";
  s.header.stamp = t;
  s.angle_min = kAngleMin;
  s.angle_increment = kAngleInc;
  s.angle_max = kAngleMin + (kBeams - 1) * kAngleInc;
  s.range_min = 0.05f;
  s.range_max = 30.0f;
  // Infinity, NaN, a value below range_min (0.05) and one above range_max (30). They repeat every
  // four beams, and the segments then overwrite the beams that hit them.
  const float no_return[] = {std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN(), 0.0f, 40.0f};
  s.ranges.resize(kBeams);
  for (int i = 0; i < kBeams; ++i) s.ranges[i] = no_return[i % 4];
  for (const Segment& g : segs) {
    // Bearings of the two ends as seen from the sensor. For y = 0.5x + 2 from x = 0.1 to 1.1 they
    // are about 1.52 and 1.16 rad: the bearing falls as x grows, hence the min and max below.
    const double b1 = std::atan2(g.a * g.x_from + g.b, g.x_from);
    const double b2 = std::atan2(g.a * g.x_to + g.b, g.x_to);
    for (int i = 0; i < kBeams; ++i) {
      // Built from the message's float fields widened to double, so the ranges fit the angles that
      // a reader of the message computes, not the unrounded constants.
      const double beam = static_cast<double>(s.angle_min) +
                          static_cast<double>(i) * static_cast<double>(s.angle_increment);
      if (beam < std::min(b1, b2) || beam > std::max(b1, b2)) continue;
      // Putting x = r cos(beam) and y = r sin(beam) into y = a*x + b and solving for r gives this.
      // For the wall y = 2, the beam straight along the y axis gets r = 2. Where segments share a
      // beam, the later one wins.
      s.ranges[static_cast<std::size_t>(i)] =
          static_cast<float>(g.b / (std::sin(beam) - g.a * std::cos(beam)));
    }
  }
  return s;
}

// Some drawn segment lies on the line and spans the expected x range.
bool drawn(const visualization_msgs::Marker& m, const Segment& g) {
  // A LINE_LIST holds its segments as consecutive pairs of points. Testing i + 1 keeps an empty
  // list or an odd last point from being read past the end.
  for (std::size_t i = 0; i + 1 < m.points.size(); i += 2) {
    const auto& p = m.points[i];
    const auto& q = m.points[i + 1];
    // Sorted by x, so the direction in which the node draws a segment does not matter.
    const double lo = std::min(p.x, q.x), hi = std::max(p.x, q.x);
    const bool on_line =
        std::abs(p.y - (g.a * p.x + g.b)) < 0.02 && std::abs(q.y - (g.a * q.x + g.b)) < 0.02;
    if (on_line && std::abs(lo - g.x_from) < 0.03 && std::abs(hi - g.x_to) < 0.03) return true;
  }
  return false;
}

// The first ROBOTLASER1 scan of a CARMEN log, as a driver would publish it.
bool read_real_scan(const std::string& path, sensor_msgs::LaserScan& s) {
  // A file that cannot be opened makes the first getline fail, so it returns false like a log
  // without such a scan. The stamp is left for the caller to set, and on false s may be partly
  // filled.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string tag;
    double type = 0, start = 0, fov = 0, step = 0, max_range = 0, accuracy = 0, mode = 0;
    int n = 0;
    if (!(f >> tag) || tag != "ROBOTLASER1") continue;
    // The header values come in this fixed order, and n tells how many ranges follow. A damaged
    // first scan makes the read fail instead of falling through to the next one.
    if (!(f >> type >> start >> fov >> step >> max_range >> accuracy >> mode >> n) || n <= 0)
      return false;
    s.header.frame_id = "laser";
    s.angle_min = static_cast<float>(start);
    s.angle_increment = static_cast<float>(step);
    s.angle_max = static_cast<float>(start + (n - 1) * step);
    s.range_min = 0.05f;
    s.range_max = static_cast<float>(max_range);
    s.ranges.resize(static_cast<std::size_t>(n));
    for (float& r : s.ranges)
      if (!(f >> r)) return false;
    return true;
  }
  return false;
}

// The longest wall of the CSAIL log's first scan by the evaluation's RANSAC extractor:
// x1, y1, x2, y2 in metres.
constexpr double kRealWall[] = {4.411, 0.835, 2.763, 2.150};

double distance(const geometry_msgs::Point& p, double x, double y) {
  return std::hypot(p.x - x, p.y - y);
}

// Sends one synthetic scan per case and then, if configured, a real one. The line and corner
// markers are matched by stamp, but a String has no header, so classifications are matched by
// order of arrival: classes[c] belongs to case c, which relies on one string per scan.
int run_lines(ros::NodeHandle& nh) {
  ros::Publisher scan_pub = nh.advertise<sensor_msgs::LaserScan>("scan", 10);
  ByStamp<visualization_msgs::Marker> lines, corners;
  std::vector<std::string> classes;
  auto s1 = nh.subscribe("lines", 10, &ByStamp<visualization_msgs::Marker>::on, &lines);
  auto s2 = nh.subscribe<std_msgs::String>(
      "line_classification", 10,
      [&](const std_msgs::String::ConstPtr& m) { classes.push_back(m->data); });
  auto s3 = nh.subscribe("corners", 10, &ByStamp<visualization_msgs::Marker>::on, &corners);
  if (!wait_for(
          [&] {
            return scan_pub.getNumSubscribers() > 0 && s1.getNumPublishers() > 0 &&
                   s2.getNumPublishers() > 0 && s3.getNumPublishers() > 0;
          },
          20.0)) {
    fail("kinkfit_lines did not connect within 20 s");
    return 1;
  }

  struct Case {
    const char* name;
    std::vector<Segment> segments;
    const char* classification;
    std::size_t corners;
  };
  // The two lines of the first case meet at x = 1.2, where 0.5 * 1.2 + 2 and -2 * 1.2 + 5 both
  // give 2.6. The first segment stops at x = 1.1, so the corner has to come from the fitted lines
  // and not from the end of that segment.
  const std::vector<Case> cases = {
      {"corner", {{0.5, 2.0, 0.1, 1.1}, {-2.0, 5.0, 1.2, 1.9}}, "Two_lines", 1},
      {"wall", {{0.0, 2.0, -1.0, 1.0}}, "One_line", 0},
      {"no returns", {}, "Line_unknown", 0},
  };
  std::size_t answers = 0;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Case& cs = cases[c];
    const ros::Time t(200.0 + c);
    scan_pub.publish(make_scan(cs.segments, t));
    // Waits for more than c strings, so that classes[c] exists: the first case needs one, the
    // third needs three.
    if (!wait_for([&] { return lines.has(t) && corners.has(t) && classes.size() > c; }, 10.0)) {
      fail(str(cs.name, ": no answer within 10 s"));
      return 1;
    }
    ++answers;
    const auto& m = lines.msgs[t];
    const auto& k = corners.msgs[t];
    const std::string at = str(cs.name, ": ");
    if (classes[c] != cs.classification)
      fail(at + "classified as " + classes[c] + ", expected " + cs.classification);
    if (m.header.frame_id != "laser") fail(at + "marker not in the scan's frame");
    if (k.points.size() != cs.corners)
      fail(at + str(k.points.size(), " corners, expected ", cs.corners));
    if (cs.corners == 1 && distance(k.points[0], 1.2, 2.6) > 0.02)
      fail(at + str("corner at (", k.points[0].x, ", ", k.points[0].y, "), expected (1.2, 2.6)"));
    // With nothing to draw, the node must still send a marker with this stamp, as a DELETE that
    // takes away the lines of the scan before. The drawing checks below do not apply to it.
    if (cs.segments.empty()) {
      if (m.action != visualization_msgs::Marker::DELETE)
        fail(at + "expected the line marker to be deleted");
      continue;
    }
    if (m.type != visualization_msgs::Marker::LINE_LIST ||
        m.action != visualization_msgs::Marker::ADD)
      fail(at + "expected an added LINE_LIST marker");
    // Two points per segment, so the corner case expects four. The count catches extra segments,
    // which the search for the expected ones would not notice.
    if (m.points.size() != 2 * cs.segments.size())
      fail(at + str(m.points.size() / 2, " segments drawn, expected ", cs.segments.size()));
    for (const Segment& g : cs.segments)
      if (!drawn(m, g))
        fail(at + str("no segment along y = ", g.a, " x + ", g.b, " from x = ", g.x_from, " to ",
                      g.x_to));
  }

  // A real scan (the first of the CSAIL log): its longest wall, as the independent
  // extractor of the evaluation finds it, is drawn with both ends within 10 cm.
  const char* real = std::getenv("KINKFIT_REAL_SCAN");
  // The real scan is optional: with the variable unset, the run ends after the synthetic cases and
  // can still pass.
  if (real) {
    sensor_msgs::LaserScan s;
    if (!read_real_scan(real, s)) {
      fail(str("cannot read a ROBOTLASER1 scan from ", real));
      return 1;
    }
    const ros::Time t(300.0);
    s.header.stamp = t;
    scan_pub.publish(s);
    // Corners are not awaited because nothing below reads them. More than cases.size() strings
    // means that the one for this scan has arrived.
    if (!wait_for([&] { return lines.has(t) && classes.size() > cases.size(); }, 10.0)) {
      fail("real scan: no answer within 10 s");
      return 1;
    }
    ++answers;
    const auto& m = lines.msgs[t];
    bool found = false;
    for (std::size_t i = 0; i + 1 < m.points.size(); i += 2) {
      const auto& p = m.points[i];
      const auto& q = m.points[i + 1];
      // The ends may be drawn in either order, so both pairings with the reference wall are tried.
      found = found ||
              (distance(p, kRealWall[0], kRealWall[1]) < 0.1 &&
               distance(q, kRealWall[2], kRealWall[3]) < 0.1) ||
              (distance(q, kRealWall[0], kRealWall[1]) < 0.1 &&
               distance(p, kRealWall[2], kRealWall[3]) < 0.1);
    }
    if (!found) fail(str("real scan: the longest wall is not among ", m.points.size() / 2));
    if (classes.back() == "Line_unknown") fail("real scan classified as Line_unknown");
  }
  std::printf("lines: %zu scans checked\n", answers);
  return failures ? 1 : 0;
}

}  // namespace

// Exit status 2 means wrong usage, 1 a failed check or no master. Without roscpp's SIGINT handler,
// Ctrl-C ends the process at once instead of going through a ROS shutdown.
int main(int argc, char** argv) {
  ros::init(argc, argv, "scenario_check",
            ros::init_options::AnonymousName | ros::init_options::NoSigintHandler);
  // Read after ros::init, which takes remapping arguments out of argc and argv, so the mode is
  // found at argv[1] even when they come before it.
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "tracker" && mode != "lines" && mode != "stamps") {
    std::fprintf(stderr, "usage: scenario_check tracker|lines|stamps\n");
    return 2;
  }
  // Asked before any topic is set up, because roscpp would otherwise keep retrying its
  // registrations until a master appears, and the check would hang instead of failing.
  if (!ros::master::check()) {
    std::fprintf(stderr, "FAIL: no ROS master at %s\n", ros::master::getURI().c_str());
    return 1;
  }
  ros::NodeHandle nh;
  if (mode == "stamps") return run_stamps(nh);
  return mode == "tracker" ? run_tracker(nh) : run_lines(nh);
}
