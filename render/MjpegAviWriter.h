#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "render/FrameWriter.h"
#include "render/drawEvents.h"

struct AVFormatContext;

namespace render {

class ParallelFrameEncoder;

// An AVI file of Motion-JPEG frames: each frame is compressed to JPEG by
// OpenCV's image codecs on its own thread (ParallelFrameEncoder), and
// FFmpeg's AVI muxer (libavformat) stores the pictures in order, with the
// extended index that files beyond 1 GB need. Like every writer it works
// under a temporary name and checks the finished file's frame count before
// the file takes the chosen name.
class MjpegAviWriter : public FrameWriter {
public:
    MjpegAviWriter();
    ~MjpegAviWriter() override;
    MjpegAviWriter(const MjpegAviWriter&) = delete;
    MjpegAviWriter& operator=(const MjpegAviWriter&) = delete;

    // False with error() set when the temporary file cannot be made.
    bool open(const std::string& path, double framesPerSecond,
              cv::Size frameSize = cv::Size(kFrameWidth, kFrameHeight));

    bool write(const cv::Mat& frame) override;
    bool finish() override;
    void discard() override;

    static constexpr int kJpegQuality = 95;

private:
    bool store(std::vector<unsigned char>& jpeg, std::string& error);
    // Closes the container; with `complete` it first writes the index.
    bool close(bool complete);

    std::unique_ptr<ParallelFrameEncoder> encoder;
    AVFormatContext* container = nullptr;
    std::string finalPath;
    std::string temporaryPath;
    int64_t frameDuration = 1;   // in the stream's time base
    uint64_t framesWritten = 0;  // frames pushed to the encoder
    uint64_t framesStored = 0;   // pictures in the container
    bool open_ = false;
};

}  // namespace render
