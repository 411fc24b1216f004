#pragma once

#include <memory>
#include <string>

#include <opencv2/core.hpp>

namespace render {

// Where rendered frames go: a video file or a folder of numbered PNG files.
//
// A writer works under a temporary name in the destination's folder and
// moves its output to the chosen name only when finish() succeeds, so a
// cancelled or failed export never leaves a half-written file (or folder)
// under that name. A writer destroyed before finish() discards its output.
class FrameWriter {
public:
    virtual ~FrameWriter() = default;

    // Appends one frame (of the size the writer was opened for, 3 bytes per
    // pixel in blue, green, red order); false with error() set when it
    // cannot.
    virtual bool write(const cv::Mat& frame) = 0;
    // Completes the output and gives it its chosen name; false with error()
    // set (and nothing left behind) when that fails.
    virtual bool finish() = 0;
    // Removes whatever was written so far.
    virtual void discard() = 0;

    const std::string& error() const { return errorText; }

protected:
    std::string errorText;
};

// The kinds of output, chosen by the destination's extension: ".mp4",
// ".avi" (either case) or none at all (a folder of PNG files).
enum class OutputKind { Mp4, Avi, PngFolder };

// False when the path names no kind of output this renderer writes.
bool outputKindFor(const std::string& path, OutputKind& kind);

// Opens a writer for `path` at `framesPerSecond`; null with `error` set when
// the destination cannot be written or no encoder is available.
// Its frames are frameSize (MP4 files pad odd sides to even ones).
std::unique_ptr<FrameWriter> openFrameWriter(const std::string& path, double framesPerSecond,
                                             cv::Size frameSize, std::string& error);
// The same for frames of kFrameWidth x kFrameHeight.
std::unique_ptr<FrameWriter> openFrameWriter(const std::string& path, double framesPerSecond,
                                             std::string& error);

}  // namespace render
