# Finds OpenCV's videoio, imgcodecs and imgproc modules (video files, PNG
# images, colour conversion) and provides the imported targets
# OpenCV::videoio, OpenCV::imgcodecs and OpenCV::imgproc.
# Like FindOpenCVCore: OpenCV's own package configuration where it is
# installed, else the bare modules (Debian's libopencv-videoio-dev and
# libopencv-imgcodecs-dev ship no CMake config). Needs OpenCV::core first.
find_package(OpenCV QUIET CONFIG COMPONENTS core videoio imgcodecs imgproc)
if(OpenCV_FOUND)
  foreach(module videoio imgcodecs imgproc)
    if(NOT TARGET OpenCV::${module})
      add_library(OpenCV::${module} INTERFACE IMPORTED)
      set_target_properties(OpenCV::${module} PROPERTIES
        INTERFACE_LINK_LIBRARIES "opencv_${module};OpenCV::core")
    endif()
  endforeach()
  set(OpenCVVideo_FOUND TRUE)
  return()
endif()

find_path(OpenCVVideo_INCLUDE_DIR opencv2/videoio.hpp PATH_SUFFIXES opencv4)
find_library(OpenCVVideo_VIDEOIO_LIBRARY opencv_videoio)
find_library(OpenCVVideo_IMGCODECS_LIBRARY opencv_imgcodecs)
find_library(OpenCVVideo_IMGPROC_LIBRARY opencv_imgproc)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(OpenCVVideo
  REQUIRED_VARS OpenCVVideo_VIDEOIO_LIBRARY OpenCVVideo_IMGCODECS_LIBRARY OpenCVVideo_IMGPROC_LIBRARY
                OpenCVVideo_INCLUDE_DIR)

if(OpenCVVideo_FOUND)
  foreach(module videoio imgcodecs imgproc)
    string(TOUPPER ${module} upper)
    if(NOT TARGET OpenCV::${module})
      add_library(OpenCV::${module} UNKNOWN IMPORTED)
      set_target_properties(OpenCV::${module} PROPERTIES
        IMPORTED_LOCATION "${OpenCVVideo_${upper}_LIBRARY}"
        INTERFACE_INCLUDE_DIRECTORIES "${OpenCVVideo_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES OpenCV::core)
    endif()
  endforeach()
endif()
