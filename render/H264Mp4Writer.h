#pragma once

#include <cstdint>
#include <string>

#include <opencv2/core.hpp>

#include "render/FrameWriter.h"
#include "render/drawEvents.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace render {

// An MP4 file of H.264 through FFmpeg's libraries directly: libx264 with
// the "ultrafast" preset at constant quality (CRF 20), on as many threads as
// the processor has, stored by FFmpeg's MP4 muxer with its index at the
// front. Event frames (dots all over a flat background) cost the encoder
// mostly its entropy coding: with CAVLC, as this preset codes, libx264 takes
// a quarter of the processor time of the "veryfast" preset for a file about
// a fifth larger (bench_render, BM_RenderMp4_Street); CABAC would take twice
// the time of CAVLC for the size of "veryfast". The stream is Constrained
// Baseline, which every H.264 player decodes (it keeps to the Main profile's
// constraints too). OpenCV's FFmpeg writer uses libx264's default preset,
// slower still. Each frame is converted to YUV 4:2:0 (BT.601, limited range,
// as players expect). Like every writer it works under a temporary name and
// checks the finished file's frame count before the file takes the chosen
// name.
class H264Mp4Writer : public FrameWriter {
public:
    H264Mp4Writer() = default;
    ~H264Mp4Writer() override;
    H264Mp4Writer(const H264Mp4Writer&) = delete;
    H264Mp4Writer& operator=(const H264Mp4Writer&) = delete;

    // False with error() set when the temporary file cannot be made or no
    // libx264 is there; `noEncoder` then tells the second case, where
    // another writer may take over.
    // Frames are `frameSize`; odd sides are padded to even ones.
    bool open(const std::string& path, double framesPerSecond, bool& noEncoder,
              cv::Size frameSize = cv::Size(kFrameWidth, kFrameHeight));

    bool write(const cv::Mat& frame) override;
    bool finish() override;
    void discard() override;

    static constexpr const char* kPreset = "ultrafast";
    static constexpr const char* kProfile = "main";
    static constexpr const char* kConstantQuality = "20";

private:
    // Sends `input` (null: the end) to the encoder and stores what comes out.
    bool encode(const AVFrame* input);
    // Frees the encoder and closes the container; with `complete` it first
    // writes the index.
    bool close(bool complete);

    AVCodecContext* encoder = nullptr;
    AVFormatContext* container = nullptr;
    AVFrame* picture = nullptr;
    AVPacket* packet = nullptr;
    cv::Mat yuv;           // the frame in YUV 4:2:0, planes one after another
    cv::Mat padded;        // a frame of odd sides, made even
    cv::Size frameSize;    // the frames written
    cv::Size encodedSize;  // the video's (even) size
    std::string finalPath;
    std::string temporaryPath;
    uint64_t framesWritten = 0;
    bool open_ = false;  // a temporary file exists and is ours
};

}  // namespace render
