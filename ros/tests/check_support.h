#pragma once
// What the ROS checks share: failures said on stderr and counted for the exit status, and
// spinning until what a check waits for has arrived.

#include <cstdio>
#include <functional>
#include <string>

#include <ros/ros.h>

namespace ros_check {

inline int failures = 0;

inline void fail(const std::string& what) {
  ++failures;
  std::fprintf(stderr, "FAIL: %s\n", what.c_str());
}

// Spins until cond holds; false on timeout or shutdown.
inline bool wait_for(const std::function<bool()>& cond, double seconds) {
  const ros::WallTime deadline = ros::WallTime::now() + ros::WallDuration(seconds);
  while (ros::ok() && ros::WallTime::now() < deadline) {
    ros::spinOnce();
    if (cond()) return true;
    ros::WallDuration(0.002).sleep();
  }
  return false;
}

}  // namespace ros_check
