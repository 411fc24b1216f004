#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "render/FrameWriter.h"

namespace render {

class ParallelFrameEncoder;

// A folder of numbered PNG files, frame_000000.png, frame_000001.png, ...
// The folder must not exist or be empty; it is filled under a temporary
// name beside it and takes its name when finished. Frames are compressed on
// several threads (ParallelFrameEncoder) and written in order.
class PngFolderWriter : public FrameWriter {
public:
    PngFolderWriter();
    ~PngFolderWriter() override;
    PngFolderWriter(const PngFolderWriter&) = delete;
    PngFolderWriter& operator=(const PngFolderWriter&) = delete;

    bool open(const std::string& path);

    bool write(const cv::Mat& frame) override;
    bool finish() override;
    void discard() override;

    // "frame_000042.png"
    static std::string frameFileName(uint64_t index);

private:
    std::unique_ptr<ParallelFrameEncoder> encoder;
    std::string finalPath;
    std::string temporaryPath;
    uint64_t framesStored = 0;  // files written
    bool open_ = false;
};

// Writes one frame as a PNG file; false with `error` set when it cannot.
bool writePng(const std::string& path, const cv::Mat& frame, std::string& error);

}  // namespace render
