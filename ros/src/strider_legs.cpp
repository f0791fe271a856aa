// strider_legs: laser scans in, legs and people out, ready for strider_tracker.
// Topics and parameters are described in ros/README.md.

#include <cmath>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include <geometry_msgs/PoseArray.h>
#include <ros/ros.h>
#include <sensor_msgs/LaserScan.h>
#include <visualization_msgs/Marker.h>
#include <visualization_msgs/MarkerArray.h>

#include <legs/detector.h>
#include <legs/model_file.h>

#include "node_params.h"
#include "node_start.h"

namespace {

// Runs a leg detector over laser scans and publishes the legs, the people and cylinders that show
// both in RViz. The node's constructor reads the parameters and loads the models into the detector
// before it advertises or subscribes, so a refused value stops the program early. A scan is then
// copied into the detector's own type, and the result becomes two pose arrays and a marker array
// under the scan's header.
constexpr double kLegDiameter = 0.12;    // m: drawn size of a leg
constexpr double kPersonDiameter = 0.4;  // m: drawn size of a person
constexpr double kMarkerHeight = 0.2;    // m

geometry_msgs::Pose pose_at(const legs::Point& p) {
  geometry_msgs::Pose pose;
  pose.position.x = p.x;
  pose.position.y = p.y;
  pose.orientation.w = 1.0;
  return pose;
}

visualization_msgs::Marker marker(const std_msgs::Header& header, const char* ns, int id,
                                  const legs::Point& p, double diameter, float r, float g,
                                  float b) {
  visualization_msgs::Marker m;
  m.header = header;
  m.ns = ns;
  m.id = id;
  m.type = visualization_msgs::Marker::CYLINDER;
  m.action = visualization_msgs::Marker::ADD;
  m.pose = pose_at(p);
  // A cylinder's position is its centre, so half the height, 0.1 m, puts its base on the plane z =
  // 0.
  m.pose.position.z = kMarkerHeight / 2;
  m.scale.x = m.scale.y = diameter;
  m.scale.z = kMarkerHeight;
  m.color.r = r;
  m.color.g = g;
  m.color.b = b;
  m.color.a = 0.8f;
  return m;
}

class StriderLegsNode {
 public:
  StriderLegsNode(ros::NodeHandle& nh, ros::NodeHandle& pnh) : detector_(make_detector(pnh)) {
    // The temporal text has three cases: stage off, on with an empty path, and on with a model
    // path. The temporary strings live until the logging call ends, which keeps the c_str pointers
    // valid.
    ROS_INFO("leg model %s, threshold %g, temporal %s",
             pnh.param<std::string>("model", legs::default_model_path()).c_str(),
             detector_.params().leg_threshold,
             !detector_.params().use_temporal   ? "off"
             : temporal_model_path(pnh).empty() ? "on (rules)"
                                                : temporal_model_path(pnh).c_str());
    people_pub_ = nh.advertise<geometry_msgs::PoseArray>("detections", 10);
    legs_pub_ = nh.advertise<geometry_msgs::PoseArray>("legs", 10);
    markers_pub_ = nh.advertise<visualization_msgs::MarkerArray>("detection_markers", 10);
    scan_sub_ = nh.subscribe("scan", 10, &StriderLegsNode::on_scan, this);
  }

 private:
  // "": the fixed rules of the temporal stage instead of the temporal model.
  static std::string temporal_model_path(ros::NodeHandle& pnh) {
    return pnh.param<std::string>("temporal_model", legs::default_temporal_model_path());
  }
  // The parameters read once: the temporal model is loaded only when they turn it on.
  static legs::Leg_detector make_detector(ros::NodeHandle& pnh) {
    const legs::Detector_params params = read_params(pnh);
    return legs::Leg_detector(
        legs::Leg_classifier::load(pnh.param<std::string>("model", legs::default_model_path())),
        params, load_temporal_model(pnh, params));
  }
  static legs::Leg_classifier load_temporal_model(ros::NodeHandle& pnh,
                                                  const legs::Detector_params& params) {
    const std::string path = temporal_model_path(pnh);
    // Returns before load, so with the stage off the temporal model file need not exist.
    if (!params.use_temporal || path.empty()) return {};
    return legs::Leg_classifier::load(path, legs::kTemporalInputCount);
  }

  // Fields whose parameter is unset keep the defaults of Detector_params, and the first bad value
  // throws. The braces give the low end, the high end and whether the low end is excluded:
  // threshold accepts both 0 and 1, while 1.2 stops the node. The help text in main repeats these
  // ranges by hand, so change both together.
  static legs::Detector_params read_params(ros::NodeHandle& pnh) {
    legs::Detector_params params;
    strider_ros::read_param(pnh, "threshold", {0.0, 1.0, false}, params.leg_threshold);
    strider_ros::read_param(pnh, "pair_threshold", {0.0, 1.0, false}, params.pair_threshold);
    strider_ros::read_param(pnh, "lone_min_score", {0.0, 1.0, false},
                            params.pairing.lone_min_score);
    strider_ros::read_param(pnh, "jump_near_spacings", {0.0, legs::kMaxJumpNearSpacings, false},
                            params.segmentation.jump_near_spacings);
    strider_ros::read_param(pnh, "reference_age", {0.0, legs::kMaxReferenceAge, false},
                            params.temporal.reference_age);
    // The low end is open, so 0 is refused. There is no upper limit, yet read_param still refuses
    // an infinite value.
    strider_ros::read_param(pnh, "static_time",
                            {0.0, std::numeric_limits<double>::infinity(), true},
                            params.temporal.static_time);
    strider_ros::read_param(pnh, "hold_time", {0.0, legs::kMaxHoldTime, false},
                            params.temporal.hold_time);
    strider_ros::read_param(pnh, "confirm_evidence", {0.0, 10.0, false},
                            params.history.confirm_evidence);
    strider_ros::read_param(pnh, "evidence_offset", {0.0, 1.0, false},
                            params.history.evidence_offset);
    strider_ros::read_param(pnh, "second_leg_score", {0.0, 2.0, false},
                            params.history.second_leg_score);
    read_flag(pnh, "temporal", params.use_temporal);
    read_flag(pnh, "person_history", params.person_history);
    read_flag(pnh, "followed_legs", params.followed_legs);
    return params;
  }
  // Takes only a real boolean: _temporal:=true is accepted, while _temporal:=1 arrives as an
  // integer and throws. An unset flag leaves value as it was.
  static void read_flag(ros::NodeHandle& pnh, const std::string& name, bool& value) {
    XmlRpc::XmlRpcValue given;
    if (!pnh.getParam(name, given)) return;
    if (given.getType() != XmlRpc::XmlRpcValue::TypeBoolean)
      throw std::invalid_argument("parameter " + pnh.resolveName(name) + " must be true or false");
    value = static_cast<bool>(given);
  }

  void on_scan(const sensor_msgs::LaserScan::ConstPtr& msg) {
    legs::Laser_scan scan;
    scan.time = msg->header.stamp.toSec();
    scan.angle_min = msg->angle_min;
    scan.angle_increment = msg->angle_increment;
    scan.range_min = msg->range_min;
    scan.range_max = msg->range_max;
    scan.ranges = msg->ranges;
    const legs::Detections d = detector_.detect(scan);

    // From here on, plain legs means this pose array and hides the namespace. The name before ::
    // is looked up among namespaces and types only, so legs::Leg in the loop below still compiles.
    geometry_msgs::PoseArray people, legs;
    people.header = legs.header = msg->header;
    visualization_msgs::MarkerArray markers;
    visualization_msgs::Marker clear;
    clear.header = msg->header;
    clear.action = visualization_msgs::Marker::DELETEALL;
    // The clearing entry must come first, as RViz works through the array in order. Without it, a
    // scan with two legs after one with four would leave the markers with ids 2 and 3 on display.
    markers.markers.push_back(clear);
    // One counter runs through legs and people, so two legs and one person get 0, 1 and 2. An id
    // does not follow a person to the next scan.
    int id = 0;
    for (const legs::Leg& l : d.legs) {
      legs.poses.push_back(pose_at(l.position));
      markers.markers.push_back(
          marker(msg->header, "leg", id++, l.position, kLegDiameter, 0.1f, 0.45f, 0.9f));
    }
    for (const legs::Person& p : d.people) {
      people.poses.push_back(pose_at(p.position));
      markers.markers.push_back(
          marker(msg->header, "person", id++, p.position, kPersonDiameter, 0.9f, 0.1f, 0.1f));
    }
    // Legs first: a listener that waits for the people has the legs of the same scan.
    legs_pub_.publish(legs);
    markers_pub_.publish(markers);
    // Published even when nobody was found: strider_tracker runs one update per message, so an
    // empty array still tells it that this scan held no person.
    people_pub_.publish(people);
  }

  legs::Leg_detector detector_;
  ros::Publisher people_pub_, legs_pub_, markers_pub_;
  ros::Subscriber scan_sub_;
};

}  // namespace

int main(int argc, char** argv) {
  if (strider_ros::answered_help(
          argc, argv,
          "usage: strider_legs [ROS remappings and _NAME:=VALUE parameters]\n"
          "  finds legs and people in each sensor_msgs/LaserScan on scan and publishes\n"
          "  detections and legs (PoseArray) and detection_markers (MarkerArray); needs a ROS\n"
          "  master (ROS_MASTER_URI). Private parameters: ~model (default " +
              legs::default_model_path() +
              "),\n  ~threshold [0, 1] (0.45), ~pair_threshold [0, 1] (0.2), ~temporal true|false "
              "(false), ~temporal_model (default " +
              legs::default_temporal_model_path() +
              "; '': fixed rules), ~reference_age [0, 10] s (0.8), ~static_time > 0 s (1), "
              "~hold_time [0, 10] s (5), ~person_history true|false (true), "
              "~confirm_evidence [0, 10] (1.6), ~evidence_offset [0, 1] (0.4), ~followed_legs "
              "true|false (true), ~second_leg_score [0, 2] (0), ~jump_near_spacings [0, 1000] "
              "(0: off); see "
              "ros/README.md\n"))
    return 0;
  ros::init(argc, argv, "strider_legs");
  strider_ros::wait_for_master("strider_legs");
  // Declared outside the try block to outlive the handler: dropping the last handle shuts logging
  // down, and the fatal message would be lost.
  ros::NodeHandle nh, pnh("~");
  try {
    StriderLegsNode node(nh, pnh);
    // Runs the callbacks one at a time in this thread, so detector_ needs no lock, and returns at
    // shutdown.
    ros::spin();
  } catch (const std::exception& e) {
    ROS_FATAL("%s", e.what());
    return 1;
  }
  return 0;
}
