#pragma once

#include <deque>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace render {

// Compresses frames (to JPEG or PNG bytes) on several threads at once and
// hands the results on in the order the frames came. Compressing a frame
// costs several times more than drawing it, so a single compressing thread
// would set the pace of the whole render.
//
// At most `inFlight` frames are being compressed at a time: push() hands on
// the oldest one first when that many are. A failed compression or hand-on
// stops the encoder; error() says why.
class ParallelFrameEncoder {
public:
    // Compresses one frame; throws (cv::Exception or another std::exception)
    // when it cannot.
    using Encode = std::function<std::vector<uchar>(const cv::Mat& frame)>;
    // Takes the bytes of the next frame in order; false with its reason in
    // `error` when they cannot be kept.
    using Deliver = std::function<bool(std::vector<uchar>& bytes, std::string& error)>;

    ParallelFrameEncoder(Encode encode, Deliver deliver, unsigned inFlight = defaultInFlight());
    // Waits for the frames still being compressed and drops them.
    ~ParallelFrameEncoder();
    ParallelFrameEncoder(const ParallelFrameEncoder&) = delete;
    ParallelFrameEncoder& operator=(const ParallelFrameEncoder&) = delete;

    // Starts compressing a copy of `frame` (the caller may reuse its image).
    bool push(const cv::Mat& frame);
    // Hands on every frame pushed so far.
    bool flush();
    // Waits for the frames still being compressed and drops them.
    void drop();

    const std::string& error() const { return errorText; }

    // One frame in flight per processor, and at least two.
    static unsigned defaultInFlight();

private:
    bool deliverOldest();

    Encode encode;
    Deliver deliver;
    unsigned inFlight;
    std::deque<std::future<std::vector<uchar>>> pending;
    std::string errorText;
};

}  // namespace render
