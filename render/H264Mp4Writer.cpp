/*
 * Encodes frames to an H.264 MP4 with libavcodec and libavformat. open sets up libx264 and the MP4
 * muxer on a temporary file; write converts each BGR frame to YUV 4:2:0 and passes it through
 * encode; finish drains the encoder, writes the index and hands the file to finishVideoFile.
 * discard, which the destructor also runs, frees the libav objects and removes the temporary file
 * only if this writer created it.
 */
#include "render/H264Mp4Writer.h"

#include <filesystem>
#include <system_error>

#include <opencv2/imgproc.hpp>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

#include "render/drawEvents.h"
#include "render/evenFrame.h"
#include "render/finishVideoFile.h"
#include "render/libavOutput.h"
#include "render/temporaryPath.h"

namespace render {

H264Mp4Writer::~H264Mp4Writer()
{
    // A finished writer has open_ false, so this frees the libav objects without removing the
    // renamed file.
    discard();
}

bool H264Mp4Writer::open(const std::string& path, double framesPerSecond, bool& noEncoder, cv::Size size)
{
    frameSize = size;
    encodedSize = evenFrameSize(size);
    // Reset before the first early return; only the failures below that come before the file is
    // opened set it, so a caller falls back only when nothing was written.
    noEncoder = false;
    finalPath = path;
    temporaryPath = temporaryPathBeside(path);
    // libx264 reports its statistics on every file at the library's
    // default level; warnings and errors still reach the terminal.
    if (av_log_get_level() > AV_LOG_WARNING) av_log_set_level(AV_LOG_WARNING);
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        noEncoder = true;
        errorText = "no H.264 encoder on this system";
        return false;
    }
    int result = avformat_alloc_output_context2(&container, nullptr, "mp4", temporaryPath.c_str());
    // The stream and encoder are made only when the step before succeeded, so the one null check
    // below catches a failure anywhere in the chain.
    AVStream* stream = result >= 0 ? avformat_new_stream(container, nullptr) : nullptr;
    encoder = stream ? avcodec_alloc_context3(codec) : nullptr;
    picture = av_frame_alloc();
    packet = av_packet_alloc();
    if (!encoder || !picture || !packet) {
        noEncoder = true;
        errorText = "no MP4 writer on this system";
        close(false);
        return false;
    }
    // The rate becomes a fraction with a denominator of at most a million, such as 30/1 for 30
    // fps; the time base is its inverse, 1/30, so one frame is one tick.
    const AVRational rate = av_d2q(framesPerSecond, 1000000);
    encoder->width = encodedSize.width;
    encoder->height = encodedSize.height;
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->color_range = AVCOL_RANGE_MPEG;
    encoder->colorspace = AVCOL_SPC_SMPTE170M;
    encoder->time_base = av_inv_q(rate);
    encoder->framerate = rate;
    encoder->thread_count = 0;  // one per processor
    if (container->oformat->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", kPreset, 0);
    av_dict_set(&options, "crf", kConstantQuality, 0);
    // Main profile at most: whatever the preset, no 8x8 transform or other
    // tool of the High profile.
    av_dict_set(&options, "profile", kProfile, 0);
    result = avcodec_open2(encoder, codec, &options);
    av_dict_free(&options);
    if (result >= 0) result = avcodec_parameters_from_context(stream->codecpar, encoder);
    if (result < 0) {
        noEncoder = true;
        errorText = "the H.264 encoder does not start: " + libavError(result);
        close(false);
        return false;
    }
    stream->time_base = encoder->time_base;
    stream->avg_frame_rate = rate;
    stream->r_frame_rate = rate;
    result = avio_open(&container->pb, temporaryPath.c_str(), AVIO_FLAG_WRITE);
    if (result < 0) {
        errorText = "cannot write in the folder of " + path + ": " + libavError(result);
        close(false);
        return false;
    }
    // Set once the temporary file exists, so that discard removes it from here on, as on the
    // header failure below.
    open_ = true;
    AVDictionary* muxing = nullptr;
    // The index goes to the front when the file is complete, so that a
    // player or a browser can start before it has the whole file.
    av_dict_set(&muxing, "movflags", "+faststart", 0);
    result = avformat_write_header(container, &muxing);
    av_dict_free(&muxing);
    if (result < 0) {
        errorText = "cannot start " + path + ": " + libavError(result);
        discard();
        return false;
    }
    picture->format = encoder->pix_fmt;
    picture->width = encoder->width;
    picture->height = encoder->height;
    picture->color_range = encoder->color_range;
    picture->colorspace = encoder->colorspace;
    return true;
}

bool H264Mp4Writer::write(const cv::Mat& frame)
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    // The planes below are laid out for the one frame size.
    if (frame.size() != frameSize || frame.type() != CV_8UC3) {
        errorText = "a frame is not " + std::to_string(frameSize.width) + " x " +
                    std::to_string(frameSize.height) + " colour pixels";
        return false;
    }
    // evenFrame pads an odd-sided frame, such as 641 x 481 to 642 x 482, so that the chroma planes
    // come out whole; yuv then holds the luma plane followed by two chroma planes a quarter its
    // size.
    cv::cvtColor(evenFrame(frame, padded), yuv, cv::COLOR_BGR2YUV_I420);
    // The planes as the encoder reads them: it copies what it keeps.
    const int area = encodedSize.width * encodedSize.height;
    picture->data[0] = yuv.data;
    picture->data[1] = yuv.data + area;
    // For 640 x 480, area is 307200, so U starts at byte 307200 and V at 384000, with rows of 320
    // bytes.
    picture->data[2] = yuv.data + area + area / 4;
    picture->linesize[0] = encodedSize.width;
    picture->linesize[1] = picture->linesize[2] = encodedSize.width / 2;
    picture->pts = int64_t(framesWritten);
    if (!encode(picture)) return false;
    ++framesWritten;
    return true;
}

bool H264Mp4Writer::encode(const AVFrame* input)
{
    int result = avcodec_send_frame(encoder, input);
    while (result >= 0) {
        result = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder needs more input, and EOF means a flush is complete; either one
        // ends the call with success.
        if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
        if (result < 0) break;
        // The muxer may have changed the stream's time base when the header was written, so
        // packets are rescaled into it.
        av_packet_rescale_ts(packet, encoder->time_base, container->streams[0]->time_base);
        packet->stream_index = 0;
        result = av_interleaved_write_frame(container, packet);
        if (result >= 0 && container->pb->error < 0) result = container->pb->error;
    }
    errorText = "writing " + finalPath + " failed: " + libavError(result);
    return false;
}

bool H264Mp4Writer::close(bool complete)
{
    const bool closed = closeOutput(container, complete, finalPath, errorText);
    avcodec_free_context(&encoder);
    av_frame_free(&picture);
    av_packet_free(&packet);
    return closed;
}

bool H264Mp4Writer::finish()
{
    if (!open_) {
        if (errorText.empty()) errorText = "the video is not open";
        return false;
    }
    // The frames the encoder still holds, then the index.
    if (!encode(nullptr) || !close(true)) {
        discard();
        return false;
    }
    open_ = false;
    return finishVideoFile(temporaryPath, finalPath, framesWritten, errorText);
}

void H264Mp4Writer::discard()
{
    // Only a writer that created its temporary file removes it, so nothing is deleted after an
    // open that failed before avio_open, or after finish.
    const bool ours = open_;
    close(false);
    open_ = false;
    if (!ours) return;
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::u8path(temporaryPath), ignored);
}

}  // namespace render
