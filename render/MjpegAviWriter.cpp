/*
 * Writes an AVI of JPEG pictures. open sets up libavformat's AVI muxer on a temporary file and
 * starts a ParallelFrameEncoder that compresses with compressJpeg and hands each picture to store.
 * write pushes frames to that encoder; finish flushes it, closes the container and hands the file
 * to finishVideoFile. discard, which the destructor also runs, drops pending frames and removes
 * the temporary file while this writer owns it.
 */
#include "render/MjpegAviWriter.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include "render/ParallelFrameEncoder.h"
#include "render/drawEvents.h"
#include "render/finishVideoFile.h"
#include "render/libavOutput.h"
#include "render/temporaryPath.h"

namespace render {

namespace {

std::vector<unsigned char> compressJpeg(const cv::Mat& frame)
{
    std::vector<unsigned char> jpeg;
    if (!cv::imencode(".jpg", frame, jpeg, {cv::IMWRITE_JPEG_QUALITY, MjpegAviWriter::kJpegQuality}))
        throw std::runtime_error("no JPEG encoder");
    return jpeg;
}

}  // namespace

MjpegAviWriter::MjpegAviWriter() = default;

MjpegAviWriter::~MjpegAviWriter()
{
    discard();
}

bool MjpegAviWriter::open(const std::string& path, double framesPerSecond, cv::Size frameSize)
{
    finalPath = path;
    temporaryPath = temporaryPathBeside(path);
    int result = avformat_alloc_output_context2(&container, nullptr, "avi", temporaryPath.c_str());
    AVStream* stream = result >= 0 ? avformat_new_stream(container, nullptr) : nullptr;
    // A null stream covers a failed context allocation as well as a failed stream.
    if (!stream) {
        errorText = "no AVI writer on this system";
        close(false);
        return false;
    }
    const AVRational rate = av_d2q(framesPerSecond, 1000000);
    stream->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    stream->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    stream->codecpar->width = frameSize.width;
    stream->codecpar->height = frameSize.height;
    // Codec parameters are set by hand, since no encoder is opened here: the pictures arrive
    // already compressed.
    stream->codecpar->format = AV_PIX_FMT_YUVJ420P;
    stream->time_base = av_inv_q(rate);
    stream->avg_frame_rate = rate;
    stream->r_frame_rate = rate;
    result = avio_open(&container->pb, temporaryPath.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        errorText = "cannot write in the folder of " + path + ": " + libavError(result);
        close(false);
        return false;
    }
    open_ = true;
    result = avformat_write_header(container, nullptr);
    if (result < 0) {
        errorText = "cannot start " + path + ": " + libavError(result);
        discard();
        return false;
    }
    // The muxer may choose its own time base.
    frameDuration = av_rescale_q(1, av_inv_q(rate), container->streams[0]->time_base);
    // It is kept at least 1 so that successive pictures never share a timestamp.
    if (frameDuration < 1) frameDuration = 1;
    // The encoder is created only after the header is written, so store never runs before the
    // container is ready.
    encoder = std::make_unique<ParallelFrameEncoder>(
        compressJpeg,
        [this](std::vector<unsigned char>& jpeg, std::string& error) { return store(jpeg, error); });
    return true;
}

bool MjpegAviWriter::write(const cv::Mat& frame)
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    if (!encoder->push(frame)) {
        errorText = encoder->error();
        return false;
    }
    ++framesWritten;
    return true;
}

bool MjpegAviWriter::store(std::vector<unsigned char>& jpeg, std::string& error)
{
    AVPacket* packet = av_packet_alloc();
    if (!packet || av_new_packet(packet, int(jpeg.size())) < 0) {
        av_packet_free(&packet);
        error = "out of memory for a frame";
        return false;
    }
    std::memcpy(packet->data, jpeg.data(), jpeg.size());
    packet->stream_index = 0;
    // For example, the third picture stored, at a duration of 33, gets pts 66.
    packet->pts = packet->dts = int64_t(framesStored) * frameDuration;
    packet->duration = frameDuration;
    // Every JPEG decodes on its own, so each packet is a key frame.
    packet->flags |= AV_PKT_FLAG_KEY;
    int result = av_write_frame(container, packet);
    av_packet_free(&packet);
    if (result >= 0 && container->pb->error < 0) result = container->pb->error;
    if (result < 0) {
        error = "writing " + finalPath + " failed: " + libavError(result);
        return false;
    }
    ++framesStored;
    return true;
}

bool MjpegAviWriter::close(bool complete)
{
    return closeOutput(container, complete, finalPath, errorText);
}

bool MjpegAviWriter::finish()
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    // Waits until every pushed frame is compressed and stored before the index is written.
    if (!encoder->flush()) {
        errorText = encoder->error();
        discard();
        return false;
    }
    if (!close(true)) {
        discard();
        return false;
    }
    open_ = false;
    return finishVideoFile(temporaryPath, finalPath, framesWritten, errorText);
}

void MjpegAviWriter::discard()
{
    // Pending frames are dropped even when open_ is false, as after finish; the file is removed
    // only while this writer still owns it.
    if (encoder) encoder->drop();
    if (!open_) return;
    close(false);
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(temporaryPath), ignored);
    open_ = false;
}

}  // namespace render
