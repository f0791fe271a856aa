// kinkfit_lines: laser scans in, the scan's classification and fitted lines out.
// Topics and parameters are described in ros/README.md.

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <ros/ros.h>
#include <sensor_msgs/LaserScan.h>
#include <std_msgs/String.h>
#include <visualization_msgs/Marker.h>

#include "kinkfit.h"
#include "node_params.h"
#include "node_start.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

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

struct Line {
  double a, b;  // y = a*x + b

  double distance(const Cpoint& p) const {
    return std::abs(a * p.x - p.y + b) / std::hypot(a, 1.0);
  }
  // Position of the foot of p along the line, from the point (0, b).
  double along(const Cpoint& p) const { return (p.x + a * (p.y - b)) / std::hypot(a, 1.0); }
  geometry_msgs::Point at(double s) const {
    const double n = std::hypot(a, 1.0);
    geometry_msgs::Point q;
    q.x = s / n;
    q.y = b + a * s / n;
    return q;
  }
};

class KinkfitLinesNode {
 public:
  KinkfitLinesNode(ros::NodeHandle& nh, ros::NodeHandle& pnh) {
    double noise = 0.05;
    strider_ros::read_param(pnh, "std_laser_noise", {0.0, kInf, false}, noise);
    strider_ros::read_param(pnh, "inlier_distance", {0.0, kInf, true}, inlier_distance_);
    strider_ros::read_param(pnh, "line_width", {0.0, kInf, true}, line_width_);
    fitter_ = std::make_unique<Ckinkfit>(noise);
    ROS_INFO("std_laser_noise = %g, inlier_distance = %g m", noise, inlier_distance_);

    classification_pub_ = nh.advertise<std_msgs::String>("line_classification", 10);
    lines_pub_ = nh.advertise<visualization_msgs::Marker>("lines", 10);
    scan_sub_ = nh.subscribe("scan", 10, &KinkfitLinesNode::on_scan, this);
  }

 private:
  void on_scan(const sensor_msgs::LaserScan::ConstPtr& scan) {
    std::vector<Cpoint> points;
    points.reserve(scan->ranges.size());
    for (std::size_t i = 0; i < scan->ranges.size(); ++i) {
      const double r = scan->ranges[i];
      // Drivers mark "no return" with NaN, +-inf or values outside the sensor's limits.
      if (!std::isfinite(r) || r < scan->range_min || r > scan->range_max) continue;
      const double angle = static_cast<double>(scan->angle_min) +
                           static_cast<double>(i) * static_cast<double>(scan->angle_increment);
      points.emplace_back(r * std::cos(angle), r * std::sin(angle));
    }

    double a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0, error = 0.0;
    const auto result = fitter_->linear_regression(points, a1, b1, a2, b2, error);

    std::vector<Line> lines;
    if (result == Ckinkfit::One_line || result == Ckinkfit::Line_partial) lines = {{a1, b1}};
    if (result == Ckinkfit::Two_lines) lines = {{a1, b1}, {a2, b2}};

    std_msgs::String classification;
    classification.data = classification_name(result);
    classification_pub_.publish(classification);
    lines_pub_.publish(line_marker(scan->header, points, lines));
  }

  // Each line is drawn over the points that lie nearer to it than to the other line and
  // within inlier_distance of it; the fit itself gives infinite lines.
  visualization_msgs::Marker line_marker(const std_msgs::Header& header,
                                         const std::vector<Cpoint>& points,
                                         const std::vector<Line>& lines) const {
    visualization_msgs::Marker m;
    m.header = header;
    m.ns = "kinkfit_lines";
    m.id = 0;
    m.type = visualization_msgs::Marker::LINE_LIST;
    m.pose.orientation.w = 1.0;
    m.scale.x = line_width_;
    m.color.g = 0.8f;
    m.color.a = 1.0f;

    for (std::size_t k = 0; k < lines.size(); ++k) {
      double lo = kInf, hi = -kInf;
      for (const Cpoint& p : points) {
        const double d = lines[k].distance(p);
        if (!(d <= inlier_distance_)) continue;
        if (lines.size() == 2 && lines[1 - k].distance(p) < d) continue;
        const double s = lines[k].along(p);
        lo = std::min(lo, s);
        hi = std::max(hi, s);
      }
      if (!(lo < hi)) continue;  // fewer than two distinct inliers: nothing to draw
      m.points.push_back(lines[k].at(lo));
      m.points.push_back(lines[k].at(hi));
      std_msgs::ColorRGBA c;
      c.r = k == 0 ? 0.1f : 1.0f;
      c.g = k == 0 ? 0.8f : 0.5f;
      c.b = 0.1f;
      c.a = 1.0f;
      m.colors.push_back(c);
      m.colors.push_back(c);
    }
    // An empty LINE_LIST is an error in RViz; removing the marker clears the display instead.
    m.action =
        m.points.empty() ? visualization_msgs::Marker::DELETE : visualization_msgs::Marker::ADD;
    return m;
  }

  std::unique_ptr<Ckinkfit> fitter_;
  double inlier_distance_ = 0.1;
  double line_width_ = 0.03;
  ros::Publisher classification_pub_, lines_pub_;
  ros::Subscriber scan_sub_;
};

}  // namespace

int main(int argc, char** argv) {
  if (strider_ros::answered_help(
          argc, argv,
          "usage: kinkfit_lines [ROS remappings and _NAME:=VALUE parameters]\n"
          "  fits one line, or two meeting at a corner, to each sensor_msgs/LaserScan on scan\n"
          "  and publishes line_classification (String) and lines (Marker); needs a ROS\n"
          "  master (ROS_MASTER_URI). Private parameters: ~std_laser_noise, ~inlier_distance,\n"
          "  ~line_width (see ros/README.md)\n"))
    return 0;
  ros::init(argc, argv, "kinkfit_lines");
  strider_ros::wait_for_master("kinkfit_lines");
  // The handles outlive the handler: dropping the last one shuts rosconsole down, and the
  // message would be lost.
  ros::NodeHandle nh;
  ros::NodeHandle pnh("~");
  try {
    KinkfitLinesNode node(nh, pnh);
    ros::spin();
  } catch (const std::exception& e) {
    ROS_FATAL("kinkfit_lines: %s", e.what());
    return 1;
  }
  return 0;
}
