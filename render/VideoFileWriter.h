#pragma once

#include <cstdint>
#include <string>

#include <opencv2/videoio.hpp>

#include "render/FrameWriter.h"
#include "render/drawEvents.h"

namespace render {

// A video file through OpenCV's video writers. MP4 is H.264 (FFmpeg) where
// the system has an encoder for it and MPEG-4 Part 2 otherwise. AVI files
// (Motion-JPEG) go to MjpegAviWriter where FFmpeg's muxer was found at
// build time; otherwise to OpenCV's own AVI writer here (FFmpeg's where that
// is missing). finish() checks the finished file (finishVideoFile) before it
// takes the chosen name.
class VideoFileWriter : public FrameWriter {
public:
    VideoFileWriter() = default;
    ~VideoFileWriter() override;
    VideoFileWriter(const VideoFileWriter&) = delete;
    VideoFileWriter& operator=(const VideoFileWriter&) = delete;

    // False with error() set when no encoder opens the temporary file.
    // Frames are `frameSize`; in MP4 files odd sides are padded to even ones.
    bool open(const std::string& path, OutputKind kind, double framesPerSecond,
              cv::Size frameSize = cv::Size(kFrameWidth, kFrameHeight));

    bool write(const cv::Mat& frame) override;
    bool finish() override;
    void discard() override;

    // The four-character code of the codec in use ("avc1", "MJPG", ...).
    const std::string& codec() const { return codecName; }

private:
    cv::VideoWriter writer;
    cv::Mat padded;     // a frame of odd sides, made even
    bool even = false;  // frames are padded to even sides
    std::string finalPath;
    std::string temporaryPath;
    std::string codecName;
    uint64_t framesWritten = 0;
    bool open_ = false;  // a temporary file exists and is ours
};

// Whether an H.264 MP4 can be written here (found once by opening one in the
// temporary folder, then remembered).
bool hasH264Encoder();

}  // namespace render
