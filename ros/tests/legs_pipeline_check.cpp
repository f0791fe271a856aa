// Plays the first scans of a real bag to strider_legs (with strider_tracker behind it) and
// checks what they publish, in lock step: every scan waits for the people, legs, markers and
// tracks with its stamp. The people and legs must be exactly those the detector library
// finds on the same scans with the same settings; the walkers must end up tracked.
//   legs_pipeline_check walking_past   the first 30 s of data/legs/demo_stationary.bag
// Exit status 0 when all checks pass.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <ros/master.h>
#include <ros/ros.h>
#include <sensor_msgs/LaserScan.h>
#include <visualization_msgs/MarkerArray.h>

#include <legs/detector.h>

#include "check_support.h"
#include "laser_bag.h"

namespace {

using ros_check::fail;
using ros_check::failures;
using ros_check::wait_for;

// Subscribers of a topic as the master knows them. A publisher's subscriber count only says
// that someone listens; the tracker must be among them before the first scan, or that
// scan's people reach nobody but this check.
int master_subscribers(const std::string& topic) {
  XmlRpc::XmlRpcValue args, result, payload;
  args[0] = ros::this_node::getName();
  if (!ros::master::execute("getSystemState", args, result, payload, false)) return 0;
  if (payload.getType() != XmlRpc::XmlRpcValue::TypeArray || payload.size() < 2) return 0;
  XmlRpc::XmlRpcValue& subscribed = payload[1];
  for (int i = 0; i < subscribed.size(); ++i) {
    if (static_cast<std::string>(subscribed[i][0]) == topic) return subscribed[i][1].size();
  }
  return 0;
}

template <typename M>
struct By_stamp {
  std::map<ros::Time, M> msgs;
  void on(const boost::shared_ptr<const M>& m) { msgs[m->header.stamp] = *m; }
  bool has(const ros::Time& t) const { return msgs.count(t) != 0; }
};

// A marker array has no header of its own: its first marker (the clear) carries the stamp.
struct Markers_by_stamp {
  std::map<ros::Time, visualization_msgs::MarkerArray> msgs;
  void on(const visualization_msgs::MarkerArray::ConstPtr& m) {
    if (!m->markers.empty()) msgs[m->markers.front().header.stamp] = *m;
  }
  bool has(const ros::Time& t) const { return msgs.count(t) != 0; }
};

// The poses must be the points, in order, to float precision of the message.
void expect_same(const geometry_msgs::PoseArray& got, const std::vector<legs::Point>& want,
                 const std::string& what) {
  if (got.poses.size() != want.size()) {
    fail(what + ": " + std::to_string(got.poses.size()) + " poses, expected " +
         std::to_string(want.size()));
    return;
  }
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::fabs(got.poses[i].position.x - want[i].x) > 1e-9 ||
        std::fabs(got.poses[i].position.y - want[i].y) > 1e-9)
      fail(what + ": pose " + std::to_string(i) + " differs");
}

}  // namespace

int main(int argc, char** argv) {
  ros::init(argc, argv, "legs_pipeline_check", ros::init_options::AnonymousName);
  if (argc != 2 || std::string(argv[1]) != "walking_past") {
    std::fprintf(stderr, "usage: legs_pipeline_check walking_past\n");
    return 2;
  }
  constexpr std::size_t kScans = 300;
  const std::vector<legs::Laser_scan> all =
      read_laser_scans(LEGS_DATA_DIR "/demo_stationary.bag", "/scan");
  const std::size_t count = std::min(all.size(), kScans);
  legs::Detector_params params;
  params.use_temporal = true;  // as the launcher starts the node
  legs::Leg_detector reference(
      legs::Leg_classifier::load(LEGS_MODEL), params,
      legs::Leg_classifier::load(LEGS_TEMPORAL_MODEL, legs::kTemporalInputCount));

  ros::NodeHandle nh;
  ros::Publisher scan_pub = nh.advertise<sensor_msgs::LaserScan>("scan", 10);
  By_stamp<geometry_msgs::PoseArray> people, leg_arrays, tracks;
  Markers_by_stamp markers;
  ros::Subscriber s1 =
      nh.subscribe("detections", 100, &By_stamp<geometry_msgs::PoseArray>::on, &people);
  ros::Subscriber s2 =
      nh.subscribe("legs", 100, &By_stamp<geometry_msgs::PoseArray>::on, &leg_arrays);
  ros::Subscriber s3 =
      nh.subscribe("tracks", 100, &By_stamp<geometry_msgs::PoseArray>::on, &tracks);
  ros::Subscriber s4 = nh.subscribe("detection_markers", 100, &Markers_by_stamp::on, &markers);
  if (!wait_for(
          [&] {
            return scan_pub.getNumSubscribers() > 0 && s1.getNumPublishers() > 0 &&
                   s2.getNumPublishers() > 0 && s3.getNumPublishers() > 0 &&
                   s4.getNumPublishers() > 0 &&
                   master_subscribers(ros::names::resolve("detections")) >= 2;
          },
          30)) {
    fail("the nodes did not connect");
    return 1;
  }
  // The master knows of the tracker's subscription before the detector has connected to it.
  constexpr double kConnectSettleSeconds = 1.0;
  wait_for([] { return false; }, kConnectSettleSeconds);

  std::size_t with_people = 0, with_tracks = 0;
  for (std::size_t i = 0; i < count && failures < 10; ++i) {
    const legs::Laser_scan& s = all[i];
    sensor_msgs::LaserScan msg;
    msg.header.stamp = ros::Time(s.time);
    msg.header.frame_id = "laser";
    msg.angle_min = static_cast<float>(s.angle_min);
    msg.angle_increment = static_cast<float>(s.angle_increment);
    msg.angle_max = static_cast<float>(s.angle_min + s.angle_increment * (s.ranges.size() - 1));
    msg.range_min = static_cast<float>(s.range_min);
    msg.range_max = static_cast<float>(s.range_max);
    msg.ranges = s.ranges;
    scan_pub.publish(msg);
    const ros::Time t = msg.header.stamp;
    if (!wait_for(
            [&] { return people.has(t) && leg_arrays.has(t) && markers.has(t) && tracks.has(t); },
            10)) {
      fail("scan " + std::to_string(i) + ": no answer with its stamp");
      break;
    }
    // The reference sees the scan as the node does: through the message's float fields.
    legs::Laser_scan as_sent = s;
    as_sent.time = t.toSec();
    as_sent.angle_min = msg.angle_min;
    as_sent.angle_increment = msg.angle_increment;
    as_sent.range_min = msg.range_min;
    as_sent.range_max = msg.range_max;
    const legs::Detections d = reference.detect(as_sent);
    std::vector<legs::Point> want_people, want_legs;
    for (const legs::Person& p : d.people) want_people.push_back(p.position);
    for (const legs::Leg& l : d.legs) want_legs.push_back(l.position);
    expect_same(people.msgs[t], want_people, "scan " + std::to_string(i) + " people");
    expect_same(leg_arrays.msgs[t], want_legs, "scan " + std::to_string(i) + " legs");
    const auto& m = markers.msgs[t].markers;
    if (m.empty() || m.front().action != visualization_msgs::Marker::DELETEALL ||
        m.size() != 1 + want_people.size() + want_legs.size())
      fail("scan " + std::to_string(i) + ": markers are not a clear then one per leg and person");
    if (people.msgs[t].header.frame_id != "laser") fail("the people lost the scan's frame");
    with_people += !want_people.empty();
    with_tracks += !tracks.msgs[t].poses.empty();
  }
  std::printf("%zu scans: %zu with people, %zu with confirmed tracks\n", count, with_people,
              with_tracks);
  // People walk past for most of the recording: once the detector has seen them, the
  // tracker must confirm them.
  if (with_people < count / 2) fail("people in fewer than half of the scans");
  if (with_tracks < count / 4) fail("confirmed tracks in fewer than a quarter of the scans");
  return failures == 0 ? 0 : 1;
}
