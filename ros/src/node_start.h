#pragma once
// What every node does before its first ROS call: answer --help, and, when no master is
// reachable, say so and wait for one, instead of roscpp's silent retries. run_node is the
// whole of a node's main.

#include <ros/master.h>
#include <ros/ros.h>

#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>

namespace strider_ros {

inline std::string number_text(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

// True (after printing usage) when the command line asks for help; call before ros::init.
inline bool answered_help(int argc, char** argv, const std::string& usage) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << usage;
      return true;
    }
  return false;
}

// Blocks until the master answers, saying so at once and every half minute; call after
// ros::init and before the first node handle. Ctrl-C ends the wait.
inline void wait_for_master(const char* node) {
  constexpr int kReminderPeriodS = 30;
  if (ros::master::check()) return;
  std::cerr << node << ": no ROS master at " << ros::master::getURI()
            << "; start one (roscore, or rosmaster --core) or point ROS_MASTER_URI at it. "
               "Waiting for it; Ctrl-C stops."
            << std::endl;
  for (int waited = 1; !ros::master::check(); ++waited) {
    ros::WallDuration(1.0).sleep();
    if (waited % kReminderPeriodS == 0)
      std::cerr << node << ": still no ROS master at " << ros::master::getURI() << " after "
                << waited << " s" << std::endl;
  }
  std::cerr << node << ": ROS master found at " << ros::master::getURI() << std::endl;
}

// Help, init, the master, then Node(nh, pnh) until shutdown. What the node's constructor
// refuses (a bad parameter) ends it with one fatal message naming the node.
template <class Node>
int run_node(int argc, char** argv, const char* name, const std::string& usage) {
  if (answered_help(argc, argv, usage)) return 0;
  ros::init(argc, argv, name);
  wait_for_master(name);
  // The handles outlive the handler: dropping the last one shuts rosconsole down, and the
  // message would be lost.
  ros::NodeHandle nh;
  ros::NodeHandle pnh("~");
  try {
    Node node(nh, pnh);
    ros::spin();
  } catch (const std::exception& e) {
    ROS_FATAL("%s: %s", name, e.what());
    return 1;
  }
  return 0;
}

}  // namespace strider_ros
