#pragma once
// Reading of the nodes' private parameters with range checks, so that a mistyped launch
// file stops the node with a message naming the parameter instead of tracking nonsense.

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>

#include <ros/node_handle.h>
#include <xmlrpcpp/XmlRpcValue.h>

namespace strider_ros {

struct Range {
  double lo;
  double hi;
  bool lo_open;  // lo itself is not allowed
};

// Returns false when the parameter is not set. An integer value is accepted as a double
// because `_name:=1` on the command line and `name: 1` in YAML arrive as integers.
inline bool read_number(const ros::NodeHandle& nh, const std::string& name, double& value) {
  XmlRpc::XmlRpcValue v;
  if (!nh.getParam(name, v)) return false;
  if (v.getType() == XmlRpc::XmlRpcValue::TypeDouble) {
    value = static_cast<double>(v);
  } else if (v.getType() == XmlRpc::XmlRpcValue::TypeInt) {
    value = static_cast<int>(v);
  } else {
    throw std::invalid_argument("parameter " + nh.resolveName(name) + " must be a number");
  }
  return true;
}

// As read_number, and throws when the value is outside the range.
inline bool read_param(const ros::NodeHandle& nh, const std::string& name, const Range& range,
                       double& value) {
  double d;
  if (!read_number(nh, name, d)) return false;
  const bool below = range.lo_open ? !(d > range.lo) : !(d >= range.lo);
  if (!std::isfinite(d) || below || d > range.hi) {
    std::ostringstream msg;
    msg << "parameter " << nh.resolveName(name) << " = " << d
        << " is out of range: expected a value ";
    if (std::isinf(range.hi))
      msg << (range.lo_open ? "> " : ">= ") << range.lo;
    else
      msg << "in " << (range.lo_open ? "(" : "[") << range.lo << ", " << range.hi << "]";
    throw std::invalid_argument(msg.str());
  }
  value = d;
  return true;
}

}  // namespace strider_ros
