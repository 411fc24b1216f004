/*
 * Picks a recording's frame size: the sensor's for raw EVT encodings, otherwise the reader's width
 * and height when both lie within 1 to kMaxFrameSide.
 */
#include "render/recordingFrameSize.h"

#include <string>

#include "render/drawEvents.h"

namespace render {

cv::Size recordingFrameSize(orvane::DvsFileReader& reader)
{
    const cv::Size sensor(kFrameWidth, kFrameHeight);
    // The raw encodings' names: EVT2, EVT21, EVT3.
    if (reader.getFormat().encoding.rfind("EVT", 0) == 0) return sensor;
    const int width = reader.getWidth();
    const int height = reader.getHeight();
    if (width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return sensor;
    return cv::Size(width, height);
}

}  // namespace render
