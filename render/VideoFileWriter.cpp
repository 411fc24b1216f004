/*
 * Wraps cv::VideoWriter behind the FrameWriter calls. open() tries each codec of the chosen kind's
 * list in turn on a temporary file beside the target. write() feeds the frames, padded to even
 * sides for MP4. finish() releases the writer and passes the file and frame count to
 * finishVideoFile. hasH264Encoder() probes once for an FFmpeg H.264 writer and keeps the answer.
 */
#include "render/VideoFileWriter.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "render/drawEvents.h"
#include "render/evenFrame.h"
#include "render/finishVideoFile.h"
#include "render/temporaryPath.h"

namespace render {

namespace {

// A codec and the OpenCV back end that writes it.
struct Codec {
    const char* fourcc;
    int backend;
};

// H.264 through FFmpeg's libx264, else MPEG-4 Part 2. Motion-JPEG through
// OpenCV's own AVI writer: it takes a fifth less processor time per frame
// than FFmpeg's Motion-JPEG encoder.
constexpr Codec kMp4Codecs[] = {{"avc1", cv::CAP_FFMPEG}, {"mp4v", cv::CAP_FFMPEG}, {nullptr, 0}};
// Each list ends with a null fourcc, which stops open()'s loop.
constexpr Codec kAviCodecs[] = {{"MJPG", cv::CAP_OPENCV_MJPEG}, {"MJPG", cv::CAP_FFMPEG}, {nullptr, 0}};

void removeQuietly(const std::string& path)
{
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(path), ignored);
}

}  // namespace

bool hasH264Encoder()
{
    // The lambda initialises a function-local static, so the probe runs only on the first call;
    // the language runs that initialisation once, even across threads.
    static const bool available = [] {
        std::error_code failure;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(failure);
        if (failure) return false;
        const std::string probe = temporaryPathBeside((folder / "h264-probe.mp4").u8string());
        bool opened = false;
        try {
            cv::VideoWriter writer(probe, cv::CAP_FFMPEG, cv::VideoWriter::fourcc('a', 'v', 'c', '1'), 30,
                                   cv::Size(kFrameWidth, kFrameHeight), true);
            opened = writer.isOpened();
        } catch (const cv::Exception&) {
        }
        // Removed in every case, so no probe file stays in the temporary folder.
        removeQuietly(probe);
        return opened;
    }();
    return available;
}

VideoFileWriter::~VideoFileWriter()
{
    discard();
}

bool VideoFileWriter::open(const std::string& path, OutputKind kind, double framesPerSecond,
                           cv::Size frameSize)
{
    finalPath = path;
    temporaryPath = temporaryPathBeside(path);
    even = kind == OutputKind::Mp4;
    // MP4 sizes go through evenFrameSize; write() then pads each frame to that size.
    const cv::Size size = even ? evenFrameSize(frameSize) : frameSize;
    for (const Codec* codec = kind == OutputKind::Avi ? kAviCodecs : kMp4Codecs; codec->fourcc; ++codec) {
        const char* name = codec->fourcc;
        const int fourcc = cv::VideoWriter::fourcc(name[0], name[1], name[2], name[3]);
        try {
            if (writer.open(temporaryPath, codec->backend, fourcc, framesPerSecond, size, true)) {
                codecName = name;
                open_ = true;
                return true;
            }
        } catch (const cv::Exception&) {
            // The next candidate.
        }
        // Each failed attempt's file is removed before the next codec opens the same path.
        removeQuietly(temporaryPath);
    }
    // Tell a folder that cannot be written from a missing encoder.
    std::FILE* probe = std::fopen(temporaryPath.c_str(), "wb");
    if (!probe) {
        errorText = "cannot write in the folder of " + path;
    } else {
        std::fclose(probe);
        removeQuietly(temporaryPath);
        errorText = std::string("no video encoder for ") + (kind == OutputKind::Avi ? "AVI" : "MP4") +
                    " files on this system";
    }
    return false;
}

bool VideoFileWriter::write(const cv::Mat& frame)
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    try {
        writer.write(even ? evenFrame(frame, padded) : frame);
    } catch (const cv::Exception& e) {
        errorText = std::string("encoding a frame failed: ") + e.what();
        return false;
    }
    ++framesWritten;
    return true;
}

bool VideoFileWriter::finish()
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    writer.release();
    // open_ is cleared before the check, so discard() no longer removes the file, whatever
    // finishVideoFile returns.
    open_ = false;
    return finishVideoFile(temporaryPath, finalPath, framesWritten, errorText);
}

void VideoFileWriter::discard()
{
    // Does nothing unless open() succeeded and finish() has not run, which lets the destructor
    // call it unconditionally.
    if (!open_) return;
    writer.release();
    removeQuietly(temporaryPath);
    open_ = false;
}

}  // namespace render
