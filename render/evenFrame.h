#pragma once

#include <opencv2/core.hpp>

namespace render {

// H.264 in 4:2:0 needs even sides: the size of a video of frames of `size`,
// each side rounded up to an even number.
cv::Size evenFrameSize(cv::Size size);

// The frame as such a video takes it: itself when its sides are even,
// otherwise `padded`, the frame with one background row or column added at
// the bottom or the right (padded, never scaled).
const cv::Mat& evenFrame(const cv::Mat& frame, cv::Mat& padded);

}  // namespace render
