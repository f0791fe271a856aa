// strider_tracker: person detections in, confirmed tracks and RViz markers out.
// Topics, parameters and the per-track data layout are described in ros/README.md.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <ros/ros.h>
#include <sensor_msgs/ChannelFloat32.h>
#include <sensor_msgs/PointCloud.h>
#include <visualization_msgs/Marker.h>
#include <visualization_msgs/MarkerArray.h>

#include "mht.h"
#include "node_params.h"
#include "node_start.h"
#include "parameters.h"
#include "stamp_gate.h"
#include "track_serials.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// Seconds a message may be older than the previous one and only be dropped; a merged
// stream reorders by milliseconds, a looping bag jumps back by its length.
constexpr double kDefaultStampTolerance = 0.5;
// Private parameter of the node itself, besides the tracker's.
const char* const kStampTolerance = "stamp_tolerance";

// Chi-square quantile of 2 degrees of freedom at 95 %: the drawn ellipse holds the person
// with that probability under the track's Gaussian.
constexpr double kEllipseChi2 = 5.991;
constexpr double kPersonHeight = 1.7;
constexpr double kPersonDiameter = 0.4;
constexpr double kMinScale = 1e-3;  // RViz rejects zero scales

const char* const kNsPerson = "person";
const char* const kNsLabel = "label";
const char* const kNsCovariance = "covariance";

geometry_msgs::Quaternion yaw_quaternion(double yaw) {
  geometry_msgs::Quaternion q;
  q.z = std::sin(yaw / 2.0);
  q.w = std::cos(yaw / 2.0);
  return q;
}

std_msgs::ColorRGBA track_color(int id) {
  // A fixed palette indexed by id keeps a person's colour across scans.
  static const float palette[][3] = {{0.90f, 0.10f, 0.10f}, {0.10f, 0.45f, 0.90f},
                                     {0.10f, 0.75f, 0.25f}, {0.95f, 0.60f, 0.05f},
                                     {0.60f, 0.20f, 0.80f}, {0.05f, 0.75f, 0.75f}};
  const auto n = static_cast<int>(sizeof(palette) / sizeof(palette[0]));
  const int k = ((id % n) + n) % n;
  std_msgs::ColorRGBA c;
  c.r = palette[k][0];
  c.g = palette[k][1];
  c.b = palette[k][2];
  c.a = 0.8f;
  return c;
}

class StriderTrackerNode {
 public:
  StriderTrackerNode(ros::NodeHandle& nh, ros::NodeHandle& pnh) : pnh_(pnh) {
    // Read everything before anything is advertised: a bad value stops the node cleanly.
    // Every row of the tracker's parameter table is a private parameter of the same name.
    Cmht check;
    for (const Sparameter& p : tracker_parameters()) {
      for (const std::string& name : {p.name, p.alias}) {
        double v;
        if (name.empty() || !strider_ros::read_number(pnh_, name, v)) continue;
        const std::string problem = check_tracker_parameter(p, v);
        if (!problem.empty())
          throw std::invalid_argument("parameter " + pnh_.resolveName(name) + ": " + problem);
        p.set(check, v);
        params_.push_back({&p, name, v});
      }
    }
    const std::string problem = check_tracker_parameters(check);
    if (!problem.empty()) throw std::invalid_argument("parameters: " + problem);
    refuse_near_misses();
    double tolerance = kDefaultStampTolerance;
    strider_ros::read_param(pnh_, kStampTolerance, {0.0, kInf, false}, tolerance);
    stamps_ = StampGate(tolerance);
    reset_tracker();
    tracks_pub_ = nh.advertise<geometry_msgs::PoseArray>("tracks", 10);
    states_pub_ = nh.advertise<sensor_msgs::PointCloud>("track_states", 10);
    markers_pub_ = nh.advertise<visualization_msgs::MarkerArray>("track_markers", 10);
    // A deep queue: a bag played faster than real time must not lose scans, since every
    // dropped scan counts as a missed detection for all tracks.
    detections_sub_ = nh.subscribe("detections", 100, &StriderTrackerNode::on_detections, this);
    for (const auto& p : params_) ROS_INFO("%s = %g", pnh_.resolveName(p.name).c_str(), p.value);
  }

 private:
  struct SetParam {
    const Sparameter* param;
    std::string name;  // as given: the table's name or its alias
    double value;
  };

  void reset_tracker() {
    tracker_ = std::make_unique<Cmht>();
    tracker_->set_console_output(false);
    tracker_->set_parameters_for_new_tracks(true);
    for (const auto& p : params_) p.param->set(*tracker_, p.value);
    // The ids start again with the tracker; the serials go on.
    serials_.restart();
  }

  void on_detections(const geometry_msgs::PoseArray::ConstPtr& msg) {
    ros::Time stamp = msg->header.stamp;
    const ros::Time arrival = ros::Time::now();
    const double last = stamps_.last();
    double t = 0.0;
    switch (stamps_.check(stamp.toSec(), arrival.toSec(), t)) {
      case StampGate::Verdict::kDropOld:
        ROS_WARN_THROTTLE(5.0,
                          "dropped a detection message stamped %.3f s, %.3f s before the previous "
                          "one (a jump back of more than ~stamp_tolerance restarts the tracker)",
                          stamp.toSec(), last - stamp.toSec());
        return;
      case StampGate::Verdict::kDropUnstamped:
        ROS_WARN_THROTTLE(5.0,
                          "dropped a detection message without a header stamp among stamped "
                          "ones");
        return;
      case StampGate::Verdict::kRestart:
        // A looping bag or a restarted simulation: old tracks would be propagated backwards.
        ROS_WARN("detection time went back from %.3f to %.3f s; restarting the tracker", last, t);
        reset_tracker();
        break;
      case StampGate::Verdict::kTake:
        break;
    }
    if (stamp.isZero()) {
      ROS_WARN_ONCE("detections carry no header stamp; using the time of arrival");
      stamp = arrival;
    }

    std::vector<Sdetection> obs;
    obs.reserve(msg->poses.size());
    for (const auto& pose : msg->poses) {
      if (!std::isfinite(pose.position.x) || !std::isfinite(pose.position.y)) {
        ROS_WARN_THROTTLE(5.0, "ignoring a detection with a non-finite position");
        continue;
      }
      obs.emplace_back(pose.position.x, pose.position.y, t, 0 /* laser */, 1.0);
    }
    tracker_->mht_update(obs, t);
    const std::vector<Strack>& tracks = tracker_->get_persons_mht();
    publish(msg->header.frame_id, stamp, tracks, serials_.assign(*tracker_));
  }

  void publish(const std::string& frame, const ros::Time& stamp, const std::vector<Strack>& tracks,
               const std::vector<std::uint64_t>& serials) {
    std_msgs::Header header;
    header.stamp = stamp;
    header.frame_id = frame;

    geometry_msgs::PoseArray poses;
    poses.header = header;
    sensor_msgs::PointCloud states;
    states.header = header;
    const char* const channel_names[] = {
        "id", "probability_of_detection", "cov_xx", "cov_yy", "cov_xy", "serial"};
    states.channels.resize(std::size(channel_names));
    for (std::size_t c = 0; c < states.channels.size(); ++c)
      states.channels[c].name = channel_names[c];
    visualization_msgs::MarkerArray markers;
    std::set<int> ids;

    for (std::size_t i = 0; i < tracks.size(); ++i) {
      const Strack& tr = tracks[i];
      geometry_msgs::Pose pose;
      pose.position.x = tr.x;
      pose.position.y = tr.y;
      pose.orientation.w = 1.0;  // the tracker estimates no heading
      poses.poses.push_back(pose);

      geometry_msgs::Point32 p;
      p.x = static_cast<float>(tr.x);
      p.y = static_cast<float>(tr.y);
      states.points.push_back(p);
      const double values[] = {static_cast<double>(tr.id),
                               tr.probability_of_detection,
                               tr.cov_xx,
                               tr.cov_yy,
                               tr.cov_xy,
                               static_cast<double>(serials[i])};
      for (std::size_t c = 0; c < states.channels.size(); ++c)
        states.channels[c].values.push_back(static_cast<float>(values[c]));

      ids.insert(tr.id);
      add_track_markers(header, tr, markers);
    }
    for (int id : shown_ids_) {
      if (ids.count(id)) continue;
      for (const char* ns : {kNsPerson, kNsLabel, kNsCovariance})
        markers.markers.push_back(delete_marker(header, ns, id));
    }
    shown_ids_ = ids;

    tracks_pub_.publish(poses);
    states_pub_.publish(states);
    markers_pub_.publish(markers);
  }

  static visualization_msgs::Marker base_marker(const std_msgs::Header& header, const char* ns,
                                                int id) {
    visualization_msgs::Marker m;
    m.header = header;
    m.ns = ns;
    m.id = id;
    m.action = visualization_msgs::Marker::ADD;
    m.pose.orientation.w = 1.0;
    return m;
  }

  static visualization_msgs::Marker delete_marker(const std_msgs::Header& header, const char* ns,
                                                  int id) {
    visualization_msgs::Marker m = base_marker(header, ns, id);
    m.action = visualization_msgs::Marker::DELETE;
    return m;
  }

  static void add_track_markers(const std_msgs::Header& header, const Strack& tr,
                                visualization_msgs::MarkerArray& out) {
    const std_msgs::ColorRGBA color = track_color(tr.id);

    visualization_msgs::Marker body = base_marker(header, kNsPerson, tr.id);
    body.type = visualization_msgs::Marker::CYLINDER;
    body.pose.position.x = tr.x;
    body.pose.position.y = tr.y;
    body.pose.position.z = kPersonHeight / 2.0;
    body.scale.x = body.scale.y = kPersonDiameter;
    body.scale.z = kPersonHeight;
    body.color = color;
    out.markers.push_back(body);

    visualization_msgs::Marker label = base_marker(header, kNsLabel, tr.id);
    label.type = visualization_msgs::Marker::TEXT_VIEW_FACING;
    label.pose.position.x = tr.x;
    label.pose.position.y = tr.y;
    label.pose.position.z = kPersonHeight + 0.25;
    label.scale.z = 0.3;  // text height
    label.color.r = label.color.g = label.color.b = label.color.a = 1.0f;
    label.text = std::to_string(tr.id);
    out.markers.push_back(label);

    // Principal axes of the 2x2 position covariance in closed form.
    const double a = tr.cov_xx, b = tr.cov_yy, c = tr.cov_xy;
    const double mean = (a + b) / 2.0;
    const double half_diff = std::hypot((a - b) / 2.0, c);
    const double l1 = mean + half_diff;
    const double l2 = std::max(mean - half_diff, 0.0);
    if (!std::isfinite(l1) || !std::isfinite(l2) || l1 < 0.0) {
      // Keep the ellipse consistent with the body: never leave a stale one behind.
      out.markers.push_back(delete_marker(header, kNsCovariance, tr.id));
      return;
    }
    visualization_msgs::Marker ellipse = base_marker(header, kNsCovariance, tr.id);
    ellipse.type = visualization_msgs::Marker::CYLINDER;
    ellipse.pose.position.x = tr.x;
    ellipse.pose.position.y = tr.y;
    ellipse.pose.position.z = 0.01;
    ellipse.pose.orientation = yaw_quaternion(0.5 * std::atan2(2.0 * c, a - b));
    ellipse.scale.x = std::max(2.0 * std::sqrt(kEllipseChi2 * l1), kMinScale);
    ellipse.scale.y = std::max(2.0 * std::sqrt(kEllipseChi2 * l2), kMinScale);
    ellipse.scale.z = 0.02;
    ellipse.color = color;
    ellipse.color.a = 0.35f;
    out.markers.push_back(ellipse);
  }

  // A private parameter that is no tracker parameter but close to one is a typo in the
  // launch file; ignored, it would silently leave the default in place.
  void refuse_near_misses() const {
    std::vector<std::string> keys;
    if (!pnh_.getParamNames(keys)) return;
    const std::string prefix = pnh_.getNamespace() + "/";
    for (const std::string& key : keys) {
      if (key.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string name = key.substr(prefix.size());
      if (name.find('/') != std::string::npos || name == kStampTolerance ||
          find_tracker_parameter(name) != nullptr)
        continue;
      const std::string hint = tracker_parameter_hint(name);
      if (!hint.empty()) throw std::invalid_argument("unknown parameter " + key + hint);
    }
  }

  ros::NodeHandle pnh_;
  std::vector<SetParam> params_;
  std::unique_ptr<Cmht> tracker_;
  StampGate stamps_{kDefaultStampTolerance};
  Ctrack_serials serials_;
  std::set<int> shown_ids_;
  ros::Publisher tracks_pub_, states_pub_, markers_pub_;
  ros::Subscriber detections_sub_;
};

}  // namespace

std::string usage() {
  std::string text =
      "usage: strider_tracker [ROS remappings and _NAME:=VALUE parameters]\n"
      "  tracks people from geometry_msgs/PoseArray on detections (one message per scan)\n"
      "  and publishes tracks (PoseArray), track_states (PointCloud) and track_markers\n"
      "  (MarkerArray); needs a ROS master (ROS_MASTER_URI). Private parameters:\n"
      "  ~stamp_tolerance, and the tracker's, with their ranges and defaults:\n";
  for (const Sparameter& p : tracker_parameters())
    text += "    ~" + p.name + "  " + p.range.text() + ", default " +
            strider_ros::number_text(p.default_value) + "\n";
  return text + "  (meanings in docs/PARAMETERS.md and ros/README.md)\n";
}

int main(int argc, char** argv) {
  return strider_ros::run_node<StriderTrackerNode>(argc, argv, "strider_tracker", usage());
}
