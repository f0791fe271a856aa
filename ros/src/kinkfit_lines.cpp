// kinkfit_lines: laser scans in; the scan's walls, corners and the line fitter's
// classification out. Topics and parameters are described in ros/README.md.

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <ros/ros.h>
#include <sensor_msgs/LaserScan.h>
#include <std_msgs/String.h>
#include <visualization_msgs/Marker.h>

#include "kinkfit.h"
#include "node_params.h"
#include "node_start.h"
#include "scan_walls.h"

namespace {

// Turns laser scans into a text classification and two RViz markers, one for walls and one for
// corners. Building the node reads the private parameters, creates the front end, advertises the
// topics and subscribes last. A scan then enters on_scan, which blanks unusable ranges, has the
// front end extract walls and corners, asks it for the classification and publishes the results.
// The front end carries state between these calls: classify_longest takes no scan, so extract must
// come first.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// one is added; the last return covers a value outside the enumeration.
const char* classification_name(Ckinkfit::linear_regression_result r) {
  switch (r) {
    case Ckinkfit::One_line:
      return "One_line";
    case Ckinkfit::Two_lines:
      return "Two_lines";
    case Ckinkfit::Line_partial:
      return "Line_partial";
    case Ckinkfit::Line_unknown:
      return "Line_unknown";
  }
  return "Line_unknown";
}

// The front end's settings from the private parameters of the same names; std_laser_noise
// is the fitter's noise (fitter_noise). Ranges are checked by the front end itself.
Sscan_walls_params read_front_end_params(const ros::NodeHandle& pnh) {
  Sscan_walls_params p;
  strider_ros::read_param(pnh, "std_laser_noise", {0.0, kInf, true}, p.fitter_noise);
  for (const Sscan_walls_param_info& info : scan_walls_param_table()) {
    double value = 0.0;
    // An unset parameter leaves the default that p was built with; a value that is not a number
    // throws in read_number.
    if (!strider_ros::read_number(pnh, info.name, value)) continue;
    if (!set_scan_walls_param(p, info.name, value))
      throw std::invalid_argument("parameter " + pnh.resolveName(info.name) +
                                  " must be a whole number");
  }
  return p;
}

class KinkfitLinesNode {
 public:
  KinkfitLinesNode(ros::NodeHandle& nh, ros::NodeHandle& pnh) {
    strider_ros::read_param(pnh, "line_width", {0.0, kInf, true}, line_width_);
    // Covers both the reading of the parameters and the front end's own checks, so either failure
    // gets the same prefix.
    try {
      front_ = std::make_unique<Cscan_walls>(read_front_end_params(pnh));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(std::string("bad front-end parameter: ") + e.what());
    }
    ROS_INFO("fitter_noise = %g m^2, split_distance = %g m, inlier_distance = %g m",
             front_->params().fitter_noise, front_->params().split_distance,
             front_->params().inlier_distance);

    classification_pub_ = nh.advertise<std_msgs::String>("line_classification", 10);
    lines_pub_ = nh.advertise<visualization_msgs::Marker>("lines", 10);
    corners_pub_ = nh.advertise<visualization_msgs::Marker>("corners", 10);
    scan_sub_ = nh.subscribe("scan", 10, &KinkfitLinesNode::on_scan, this);
  }

 private:
  void on_scan(const sensor_msgs::LaserScan::ConstPtr& scan) {
    ranges_.resize(scan->ranges.size());
    // Unusable returns become NaN instead of being left out, because extract gets only a start
    // angle and a step: the index gives the beam's direction. With angle_min -1.5 and
    // angle_increment 0.01, entry 100 lies at -0.5 rad, and dropping an earlier entry would turn
    // it by one step.
    for (std::size_t i = 0; i < scan->ranges.size(); ++i) {
      const double r = scan->ranges[i];
      // Drivers mark "no return" with NaN, +-inf or values outside the sensor's limits.
      ranges_[i] = std::isfinite(r) && r >= scan->range_min && r <= scan->range_max
                       ? r
                       : std::numeric_limits<double>::quiet_NaN();
    }
    const Sscan_walls& walls =
        front_->extract(ranges_, scan->angle_min, scan->angle_increment, kInf);

    std_msgs::String classification;
    classification.data = classification_name(front_->classify_longest());
    classification_pub_.publish(classification);
    lines_pub_.publish(lines_marker(scan->header, walls));
    corners_pub_.publish(corners_marker(scan->header, walls));
  }

  // Namespace and id stay the same from scan to scan, so a new marker replaces the previous one.
  // The w of 1 makes a valid identity rotation and the alpha of 1 makes the marker visible; both
  // fields start at 0.
  static visualization_msgs::Marker marker(const std_msgs::Header& header, const char* ns, int type,
                                           double scale) {
    visualization_msgs::Marker m;
    m.header = header;
    m.ns = ns;
    m.id = 0;
    m.type = type;
    m.pose.orientation.w = 1.0;
    m.scale.x = scale;
    m.scale.y = scale;
    m.scale.z = scale;
    m.color.a = 1.0f;
    return m;
  }

  // An empty list is an error in RViz; removing the marker clears the display instead.
  static void finish(visualization_msgs::Marker& m) {
    m.action =
        m.points.empty() ? visualization_msgs::Marker::DELETE : visualization_msgs::Marker::ADD;
  }

  // Each wall from the first to the last return of its inlier run, so no line bridges a gap.
  visualization_msgs::Marker lines_marker(const std_msgs::Header& header,
                                          const Sscan_walls& walls) const {
    visualization_msgs::Marker m =
        marker(header, "kinkfit_lines", visualization_msgs::Marker::LINE_LIST, line_width_);
    m.color.g = 0.8f;
    // A line list joins its points in pairs, and the colours must match the points one to one:
    // three walls give six points and six colours. Wall 0 is green, wall 1 orange, wall 2 green
    // again.
    for (std::size_t k = 0; k < walls.segments.size(); ++k) {
      const Swall_segment& s = walls.segments[k];
      geometry_msgs::Point a, b;
      a.x = s.x1;
      a.y = s.y1;
      b.x = s.x2;
      b.y = s.y2;
      m.points.push_back(a);
      m.points.push_back(b);
      std_msgs::ColorRGBA c;
      // Neighbouring walls in alternating colours, so that where one ends shows.
      c.r = k % 2 ? 1.0f : 0.1f;
      c.g = k % 2 ? 0.5f : 0.8f;
      c.b = 0.1f;
      c.a = 1.0f;
      m.colors.push_back(c);
      m.colors.push_back(c);
    }
    finish(m);
    return m;
  }

  visualization_msgs::Marker corners_marker(const std_msgs::Header& header,
                                            const Sscan_walls& walls) const {
    // The default width of 0.03 gives spheres 0.12 m across. No per-point colours are added, so
    // the marker's own colour applies.
    visualization_msgs::Marker m =
        marker(header, "kinkfit_corners", visualization_msgs::Marker::SPHERE_LIST, 4 * line_width_);
    m.color.r = 0.9f;
    m.color.g = 0.1f;
    m.color.b = 0.1f;
    for (const Swall_corner& c : walls.corners) {
      geometry_msgs::Point p;
      p.x = c.x;
      p.y = c.y;
      m.points.push_back(p);
    }
    finish(m);
    return m;
  }

  std::unique_ptr<Cscan_walls> front_;
  std::vector<double> ranges_;
  double line_width_ = 0.03;
  ros::Publisher classification_pub_, lines_pub_, corners_pub_;
  // Declared last and so destroyed first, before the front end and the publishers that its
  // callback uses.
  ros::Subscriber scan_sub_;
};

}  // namespace

int main(int argc, char** argv) {
  return strider_ros::run_node<KinkfitLinesNode>(
      argc, argv, "kinkfit_lines",
      "usage: kinkfit_lines [ROS remappings and _NAME:=VALUE parameters]\n"
      "  finds the walls and corners of each sensor_msgs/LaserScan on scan and publishes\n"
      "  line_classification (String), lines and corners (Marker); needs a ROS master\n"
      "  (ROS_MASTER_URI). Private parameters: ~std_laser_noise, ~line_width and the\n"
      "  scan front end's settings (see ros/README.md)\n");
}
