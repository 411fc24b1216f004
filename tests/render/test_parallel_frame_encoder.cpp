// ParallelFrameEncoder: frames compressed on several threads come out in
// the order they went in, no more than the allowed number at a time, and a
// failure stops the stream with its reason.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "render/ParallelFrameEncoder.h"

namespace {

using Bytes = std::vector<uchar>;

// A tiny frame whose first pixel holds its number.
cv::Mat numbered(uchar number)
{
    return cv::Mat(2, 2, CV_8UC1, cv::Scalar(number));
}

// Records what is compressed and handed on, and how many compressions ran at once.
struct Recorder {
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> compressed{0};
    std::mutex mutex;
    std::vector<int> delivered;
    int failCompressing = -1;  // this frame's compression throws
    int failDelivering = -1;   // this frame cannot be kept
    // Frames 0 and 1 are each compressed until another frame is compressed
    // beside them (for up to a minute): where the encoder has room for two,
    // both are pushed before either must be handed on, so the two run at
    // once however late their threads get the processor (frame 0 alone
    // waiting could miss frame 1 done before its own thread started).
    bool firstTwoWaitForEachOther = false;

    render::ParallelFrameEncoder::Encode encode()
    {
        return [this](const cv::Mat& frame) {
            const int number = frame.at<uchar>(0, 0);
            const int now = ++running;
            for (int most = mostAtOnce; now > most && !mostAtOnce.compare_exchange_weak(most, now);) {
            }
            if (number <= 1 && firstTwoWaitForEachOther) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
                while (mostAtOnce < 2 && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // Early frames take longest, so later ones finish first.
            std::this_thread::sleep_for(std::chrono::milliseconds(number % 4 == 0 ? 20 : 1));
            --running;
            ++compressed;
            if (number == failCompressing)
                throw std::runtime_error("frame " + std::to_string(number) + " broke");
            return Bytes{uchar(number)};
        };
    }
    render::ParallelFrameEncoder::Deliver deliver()
    {
        return [this](Bytes& bytes, std::string& error) {
            EXPECT_EQ(bytes.size(), 1u);
            if (bytes[0] == failDelivering) {
                error = "disk full at frame " + std::to_string(bytes[0]);
                return false;
            }
            std::lock_guard<std::mutex> lock(mutex);
            delivered.push_back(bytes[0]);
            return true;
        };
    }
};

std::vector<int> upTo(int count)
{
    std::vector<int> numbers;
    for (int i = 0; i < count; ++i) numbers.push_back(i);
    return numbers;
}

TEST(ParallelFrameEncoder, KeepsTheOrderAndTheBound)
{
    for (unsigned inFlight : {1u, 2u, 3u}) {
        Recorder recorder;
        recorder.firstTwoWaitForEachOther = inFlight > 1;
        render::ParallelFrameEncoder encoder(recorder.encode(), recorder.deliver(), inFlight);
        cv::Mat frame;
        for (int i = 0; i < 24; ++i) {
            frame = numbered(uchar(i));
            ASSERT_TRUE(encoder.push(frame)) << encoder.error();
            frame.setTo(cv::Scalar(255));  // the encoder works on its own copy
        }
        ASSERT_TRUE(encoder.flush()) << encoder.error();
        EXPECT_EQ(recorder.delivered, upTo(24)) << inFlight;
        EXPECT_LE(recorder.mostAtOnce, int(inFlight));
        if (inFlight > 1) {
            EXPECT_GT(recorder.mostAtOnce, 1) << "never compressed two frames at once";
        }
        EXPECT_TRUE(encoder.error().empty());
    }
}

TEST(ParallelFrameEncoder, AFailureStopsTheStreamWithItsReason)
{
    struct Case {
        int failCompressing;
        int failDelivering;
        const char* reason;
    };
    for (const Case& c : {Case{5, -1, "compressing a frame failed: frame 5 broke"},
                          Case{-1, 5, "disk full at frame 5"}, Case{0, -1, "frame 0 broke"}}) {
        Recorder recorder;
        recorder.failCompressing = c.failCompressing;
        recorder.failDelivering = c.failDelivering;
        render::ParallelFrameEncoder encoder(recorder.encode(), recorder.deliver(), 2);
        bool accepted = true;
        for (int i = 0; i < 12 && accepted; ++i) accepted = encoder.push(numbered(uchar(i)));
        if (accepted) accepted = encoder.flush();
        EXPECT_FALSE(accepted) << c.reason;
        EXPECT_NE(encoder.error().find(c.reason), std::string::npos) << encoder.error();
        // Frames before the broken one went through in order, none after it.
        EXPECT_EQ(recorder.delivered, upTo(5 * (c.failCompressing != 0))) << c.reason;
        // Once stopped, the encoder takes nothing more and keeps its reason.
        EXPECT_FALSE(encoder.push(numbered(40)));
        EXPECT_FALSE(encoder.flush());
        EXPECT_NE(encoder.error().find(c.reason), std::string::npos) << encoder.error();
    }
}

TEST(ParallelFrameEncoder, DroppedFramesAreNeverHandedOn)
{
    Recorder recorder;
    {
        render::ParallelFrameEncoder encoder(recorder.encode(), recorder.deliver(), 3);
        for (int i = 0; i < 5; ++i) ASSERT_TRUE(encoder.push(numbered(uchar(i))));
        encoder.drop();
        // Two were handed on to make room; the three in flight were dropped.
        EXPECT_EQ(recorder.delivered, upTo(2));
        ASSERT_TRUE(encoder.push(numbered(8)));
        ASSERT_TRUE(encoder.push(numbered(9)));
    }  // destroyed with two in flight: waits for them, hands on nothing
    EXPECT_EQ(recorder.delivered, upTo(2));
    EXPECT_EQ(recorder.compressed, 7);
    EXPECT_EQ(recorder.running, 0);
}

}  // namespace
