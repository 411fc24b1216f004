/*
 * Pads a frame to even sides for a video encoder: evenFrameSize rounds each odd side up by one,
 * and evenFrame pads with the background colour only when a side is odd.
 */
#include "render/evenFrame.h"

#include "render/eventColours.h"

namespace render {

cv::Size evenFrameSize(cv::Size size)
{
    // (side & 1) is 1 only for an odd side, so 1281 x 721 becomes 1282 x 722 and 1280 x 720 stays
    // as it is.
    return cv::Size(size.width + (size.width & 1), size.height + (size.height & 1));
}

const cv::Mat& evenFrame(const cv::Mat& frame, cv::Mat& padded)
{
    const cv::Size even = evenFrameSize(frame.size());
    // The returned reference may be `frame` itself or `padded`, so the caller keeps both alive
    // while using it.
    if (even == frame.size()) return frame;
    const cv::Scalar background(kBackgroundColour.blue, kBackgroundColour.green, kBackgroundColour.red);
    cv::copyMakeBorder(frame, padded, 0, even.height - frame.rows, 0, even.width - frame.cols,
                       cv::BORDER_CONSTANT, background);
    return padded;
}

}  // namespace render
