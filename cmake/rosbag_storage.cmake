# Defines the imported target rosbag::storage (reading ROS 1 bags without a ROS master) when
# Debian's librosbag-dev and the headers its bag.h pulls in are installed. Debian's rosbag
# has no usable pkg-config file (it requires a pluginlib that ships none), so the pieces
# are found one by one.
if(TARGET rosbag::storage)
  return()
endif()
find_path(ROSBAG_INCLUDE_DIR rosbag/bag.h)
find_path(PLUGINLIB_INCLUDE_DIR pluginlib/class_loader.hpp PATH_SUFFIXES pluginlib)
find_path(CLASS_LOADER_INCLUDE_DIR class_loader/multi_library_class_loader.hpp PATH_SUFFIXES class_loader)
find_path(RCPPUTILS_INCLUDE_DIR rcpputils/shared_library.hpp PATH_SUFFIXES rcpputils)
find_path(RCUTILS_INCLUDE_DIR rcutils/types.h PATH_SUFFIXES rcutils)
find_path(AMENT_INDEX_INCLUDE_DIR ament_index_cpp/get_package_prefix.hpp PATH_SUFFIXES ament_index_cpp)
find_path(SENSOR_MSGS_INCLUDE_DIR sensor_msgs/LaserScan.h)
set(rosbag_libraries rosbag_storage roslz4 rostime cpp_common console_bridge roscpp_serialization
    class_loader boost_filesystem)
set(rosbag_found TRUE)
foreach(var ROSBAG_INCLUDE_DIR PLUGINLIB_INCLUDE_DIR CLASS_LOADER_INCLUDE_DIR RCPPUTILS_INCLUDE_DIR
            RCUTILS_INCLUDE_DIR AMENT_INDEX_INCLUDE_DIR SENSOR_MSGS_INCLUDE_DIR)
  if(NOT ${var})
    set(rosbag_found FALSE)
  endif()
endforeach()
set(rosbag_library_paths)
foreach(lib IN LISTS rosbag_libraries)
  find_library(ROSBAG_LIB_${lib} ${lib})
  if(NOT ROSBAG_LIB_${lib})
    set(rosbag_found FALSE)
  endif()
  list(APPEND rosbag_library_paths ${ROSBAG_LIB_${lib}})
endforeach()
if(NOT rosbag_found)
  message(STATUS "rosbag storage library (Debian librosbag-dev) not found: bag input skipped")
  return()
endif()
add_library(rosbag::storage INTERFACE IMPORTED)
# SYSTEM keeps the ROS headers' own warnings out of the warning-free build.
set_target_properties(rosbag::storage PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES
    "${ROSBAG_INCLUDE_DIR};${PLUGINLIB_INCLUDE_DIR};${CLASS_LOADER_INCLUDE_DIR};${RCPPUTILS_INCLUDE_DIR};${RCUTILS_INCLUDE_DIR};${AMENT_INDEX_INCLUDE_DIR};${SENSOR_MSGS_INCLUDE_DIR}"
  INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
    "${ROSBAG_INCLUDE_DIR};${PLUGINLIB_INCLUDE_DIR};${CLASS_LOADER_INCLUDE_DIR};${RCPPUTILS_INCLUDE_DIR};${RCUTILS_INCLUDE_DIR};${AMENT_INDEX_INCLUDE_DIR};${SENSOR_MSGS_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${rosbag_library_paths}")
