#pragma once

#include <opencv2/core.hpp>

#include "orvane/driver.h"

namespace render {

// The largest side of a frame: a recording that claims more is shown at
// the sensor's size instead (a corrupt header must not allocate gigabytes).
constexpr int kMaxFrameSide = 8192;

// The size of a recording's frames: raw EVT recordings keep the sensor's
// kFrameWidth x kFrameHeight whatever their header says; the other formats
// have their own width x height (what the file states, else what the events
// reach), and the sensor's size when they give none.
cv::Size recordingFrameSize(orvane::DvsFileReader& reader);

}  // namespace render
