/*
 * Reads typed ROS messages out of a bag and reports open and read failures as Input_error with the
 * bag's path. Each public function opens the bag afresh, directly or through a helper, so calls
 * share no state and need no fixed order. The two readers give read_topic a message class, the
 * matching type name and a lambda that copies the wanted fields into legs types.
 * choose_laser_topic works on the list that laser_scan_topics returns.
 */
#include "laser_bag.h"

#include "input_error.h"

#include <geometry_msgs/PoseArray.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <sensor_msgs/LaserScan.h>

#include <fstream>
#include <set>

namespace {

const char* const kLaserScanType = "sensor_msgs/LaserScan";
const char* const kPoseArrayType = "geometry_msgs/PoseArray";

// rosbag reports a missing file as a generic open failure; say which it is.
void open_bag(rosbag::Bag& bag, const std::string& path) {
  if (!std::ifstream(path)) throw Input_error(path, 0, "cannot open");
  try {
    bag.open(path, rosbag::bagmode::Read);
  } catch (const std::exception& e) {
    throw Input_error(path, 0, std::string("not a readable ROS bag (") + e.what() + ")");
  }
}

// The first connection's type stands for the whole topic, although a bag can hold several
// connections for one topic. No connection at all means the bag lacks the topic.
std::string topic_type(rosbag::Bag& bag, const std::string& path, const std::string& topic) {
  rosbag::View view(bag, rosbag::TopicQuery(topic));
  for (const rosbag::ConnectionInfo* c : view.getConnections()) return c->datatype;
  throw Input_error(path, 0, "no topic " + topic);
}

// Message must be the class that belongs to the type string, because the string is what is
// compared before a message is decoded. visit runs once per message in the view's order, which
// follows the record time and not the header stamp.
template <class Message, class Visit>
void read_topic(const std::string& path, const std::string& topic, const char* type,
                Visit&& visit) {
  rosbag::Bag bag;
  open_bag(bag, path);
  try {
    const std::string actual = topic_type(bag, path, topic);
    if (actual != type)
      throw Input_error(path, 0, "topic " + topic + " is " + actual + ", not " + type);
    rosbag::View view(bag, rosbag::TopicQuery(topic));
    for (const rosbag::MessageInstance& m : view) {
      const auto message = m.instantiate<Message>();
      // Only the topic's first connection had its type checked, and instantiate gives null for a
      // message of another type, so each message is tested before it is dereferenced.
      if (!message) throw Input_error(path, 0, "topic " + topic + ": unreadable message");
      visit(*message);
    }
  } catch (const Input_error&) {
    // Input_error is itself a std::exception; without this clause the next one would wrap a
    // wrong-type message as a corrupt bag.
    throw;
  } catch (const std::exception& e) {
    throw Input_error(path, 0, std::string("corrupt bag (") + e.what() + ")");
  }
}

}  // namespace

std::vector<std::string> laser_scan_topics(const std::string& path) {
  rosbag::Bag bag;
  open_bag(bag, path);
  std::vector<std::string> topics;
  std::set<std::string> seen;
  try {
    rosbag::View view(bag);
    // insert().second is true only for a topic's first connection, so connections on /a, /b, /a
    // give the list /a, /b.
    for (const rosbag::ConnectionInfo* c : view.getConnections())
      if (c->datatype == kLaserScanType && seen.insert(c->topic).second) topics.push_back(c->topic);
  } catch (const std::exception& e) {
    throw Input_error(path, 0, std::string("corrupt bag (") + e.what() + ")");
  }
  return topics;
}

std::string choose_laser_topic(const std::string& path, const std::string& topic) {
  const std::vector<std::string> topics = laser_scan_topics(path);
  // The list holds LaserScan topics only, so a topic of another type fails here with the same
  // message as an absent one.
  if (!topic.empty()) {
    for (const std::string& t : topics)
      if (t == topic) return t;
    throw Input_error(path, 0, "no " + std::string(kLaserScanType) + " topic " + topic);
  }
  if (topics.size() == 1) return topics.front();
  if (topics.empty()) throw Input_error(path, 0, "no sensor_msgs/LaserScan topic");
  std::string list;
  for (const std::string& t : topics) list += (list.empty() ? "" : ", ") + t;
  throw Input_error(path, 0, "several LaserScan topics (" + list + "): choose one with --topic");
}

// Ranges are copied unfiltered, so values outside range_min to range_max, infinities and NaN reach
// the caller. An exception part way through discards the scans gathered so far.
std::vector<legs::Laser_scan> read_laser_scans(const std::string& path, const std::string& topic) {
  std::vector<legs::Laser_scan> scans;
  read_topic<sensor_msgs::LaserScan>(path, topic, kLaserScanType,
                                     [&](const sensor_msgs::LaserScan& m) {
                                       legs::Laser_scan s;
                                       s.time = m.header.stamp.toSec();
                                       s.angle_min = m.angle_min;
                                       s.angle_increment = m.angle_increment;
                                       s.range_min = m.range_min;
                                       s.range_max = m.range_max;
                                       s.ranges = m.ranges;
                                       scans.push_back(std::move(s));
                                     });
  return scans;
}

// A message without poses still adds an empty inner vector. This keeps index i on the i-th
// message, which load_leg_dataset needs to pair label arrays with scans.
std::vector<std::vector<legs::Point>> read_pose_arrays(const std::string& path,
                                                       const std::string& topic) {
  std::vector<std::vector<legs::Point>> arrays;
  read_topic<geometry_msgs::PoseArray>(path, topic, kPoseArrayType,
                                       [&](const geometry_msgs::PoseArray& m) {
                                         std::vector<legs::Point> points;
                                         for (const auto& pose : m.poses)
                                           points.push_back({pose.position.x, pose.position.y});
                                         arrays.push_back(std::move(points));
                                       });
  return arrays;
}
