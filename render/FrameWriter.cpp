/*
 * Picks the writer for an export destination from the path's ending and opens it. With libavformat
 * built in, AVI goes to MjpegAviWriter and MP4 to H264Mp4Writer, and only an MP4 without libx264
 * falls through to the OpenCV-based VideoFileWriter; without libavformat every video goes there.
 * Each failure returns null with the reason in `error`.
 */
#include "render/FrameWriter.h"

#include <algorithm>
#include <cctype>

#include "render/PngFolderWriter.h"
#include "render/drawEvents.h"
#ifdef ORVANE_HAVE_LIBAVFORMAT
#include "render/H264Mp4Writer.h"
#include "render/MjpegAviWriter.h"
#endif
#include "render/VideoFileWriter.h"

namespace render {

namespace {

std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    // A dot before the last separator is part of a folder name, so "out.d/frames" has no extension
    // and gives an empty string.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return extension;
}

}  // namespace

bool outputKindFor(const std::string& path, OutputKind& kind)
{
    if (path.empty()) return false;
    // A trailing separator names a folder even with dots in it, as in "run.v2/".
    if (path.back() == '/' || path.back() == '\\') {
        kind = OutputKind::PngFolder;
        return true;
    }
    const std::string extension = lowerExtension(path);
    if (extension == ".mp4") {
        kind = OutputKind::Mp4;
    } else if (extension == ".avi") {
        kind = OutputKind::Avi;
    } else if (extension.empty()) {
        kind = OutputKind::PngFolder;
    } else {
        return false;
    }
    return true;
}

std::unique_ptr<FrameWriter> openFrameWriter(const std::string& path, double framesPerSecond,
                                             std::string& error)
{
    return openFrameWriter(path, framesPerSecond, cv::Size(kFrameWidth, kFrameHeight), error);
}

std::unique_ptr<FrameWriter> openFrameWriter(const std::string& path, double framesPerSecond,
                                             cv::Size frameSize, std::string& error)
{
    OutputKind kind;
    if (!outputKindFor(path, kind)) {
        error = "unknown kind of output \"" + path + "\": use .mp4, .avi or a folder name";
        return nullptr;
    }
    if (kind == OutputKind::PngFolder) {
        auto folder = std::make_unique<PngFolderWriter>();
        if (!folder->open(path)) {
            error = folder->error();
            return nullptr;
        }
        return folder;
    }
#ifdef ORVANE_HAVE_LIBAVFORMAT
    if (kind == OutputKind::Avi) {
        auto avi = std::make_unique<MjpegAviWriter>();
        if (!avi->open(path, framesPerSecond, frameSize)) {
            error = avi->error();
            return nullptr;
        }
        return avi;
    }
    if (kind == OutputKind::Mp4) {
        auto mp4 = std::make_unique<H264Mp4Writer>();
        bool noEncoder = false;
        if (mp4->open(path, framesPerSecond, noEncoder, frameSize)) return mp4;
        // noEncoder is set only when libx264 or the MP4 context is missing; any other failure,
        // such as an unwritable folder, is returned rather than retried with another writer.
        if (!noEncoder) {
            error = mp4->error();
            return nullptr;
        }
        // No libx264 in this FFmpeg: OpenCV's writer finds what there is.
    }
#endif
    auto video = std::make_unique<VideoFileWriter>();
    if (!video->open(path, kind, framesPerSecond, frameSize)) {
        error = video->error();
        return nullptr;
    }
    return video;
}

}  // namespace render
