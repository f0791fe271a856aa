#pragma once
// Laser scans and pose arrays from a ROS 1 bag, read with the rosbag storage library
// (no ROS master needed). Every function throws Input_error naming the bag and what is
// wrong: a missing or corrupt file, an unknown topic, a topic of another type.

#include <legs/scan.h>

#include <string>
#include <vector>

// The topics of type sensor_msgs/LaserScan, in the bag's order.
std::vector<std::string> laser_scan_topics(const std::string& bag);

// The one LaserScan topic when topic is empty; otherwise checks that topic is one.
// With several and none chosen, the error lists them.
std::string choose_laser_topic(const std::string& bag, const std::string& topic);

// The topic's scans in bag order; time is the header stamp in seconds.
std::vector<legs::Laser_scan> read_laser_scans(const std::string& bag, const std::string& topic);

// The x, y of every pose of every geometry_msgs/PoseArray on the topic, in bag order.
std::vector<std::vector<legs::Point>> read_pose_arrays(const std::string& bag,
                                                       const std::string& topic);
