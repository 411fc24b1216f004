# Finds OpenCV's core module and provides the imported target OpenCV::core.
# Uses OpenCV's own package configuration where it is installed (Windows,
# full development packages), else the bare core module (Debian's
# libopencv-core-dev ships headers and the library but no CMake config).
find_package(OpenCV QUIET CONFIG COMPONENTS core)
if(OpenCV_FOUND)
  if(NOT TARGET OpenCV::core)
    add_library(OpenCV::core INTERFACE IMPORTED)
    set_target_properties(OpenCV::core PROPERTIES
      INTERFACE_LINK_LIBRARIES opencv_core
      INTERFACE_INCLUDE_DIRECTORIES "${OpenCV_INCLUDE_DIRS}")
  endif()
  set(OpenCVCore_FOUND TRUE)
  return()
endif()

find_path(OpenCVCore_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4)
find_path(OpenCVCore_CONFIG_DIR opencv2/cvconfig.h
  PATHS /usr/include/${CMAKE_LIBRARY_ARCHITECTURE} PATH_SUFFIXES opencv4)
find_library(OpenCVCore_LIBRARY opencv_core)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVCore REQUIRED_VARS OpenCVCore_LIBRARY OpenCVCore_INCLUDE_DIR)

if(OpenCVCore_FOUND AND NOT TARGET OpenCV::core)
  add_library(OpenCV::core UNKNOWN IMPORTED)
  set(dirs ${OpenCVCore_INCLUDE_DIR})
  if(OpenCVCore_CONFIG_DIR)
    list(APPEND dirs ${OpenCVCore_CONFIG_DIR})
  endif()
  set_target_properties(OpenCV::core PROPERTIES
    IMPORTED_LOCATION "${OpenCVCore_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${dirs}")
endif()
