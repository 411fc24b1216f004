// Frames decoded ahead (by one thread, or by two with a second reader of the
// file) are the frames a plain sequential read gives, and anything that
// moves the playback drops what was decoded ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "driver/raw_test_util.h"
#include "orvane/raw_writer.h"
#include "render/readFrame.h"
#include "sources/FrameDecodeAhead.h"

using orvane::Event2D;
using orvane_test::sameEvents;

namespace {

// How the frames are decoded ahead.
struct Mode {
    const char* name;
    unsigned decoders;
    bool secondReader;  // the file's path is given: a second reader decodes every other frame
};

void PrintTo(const Mode& m, std::ostream* os)
{
    *os << m.name;
}

// 3 s: one event every 50 us, but none from 1 s to 1.5 s.
class DecodeAhead : public ::testing::TestWithParam<Mode> {
protected:
    static constexpr uint64_t kStart = 500;

    void SetUp() override
    {
        for (uint64_t t = kStart; t < 3000000; t += 50) {
            if (t >= 1000000 && t < 1500000) continue;
            events.emplace_back(static_cast<uint16_t>(t % 1280), static_cast<uint16_t>(t / 1280 % 720),
                                static_cast<uint8_t>(t / 50 % 2), t);
        }
        path = scratch.path("ahead.raw");
        ASSERT_TRUE(orvane::writeRawFile(path, events));
        reader = orvane::DvsFileReader::createFileReader(path);
        ASSERT_TRUE(reader);
        reader->loadFile();
        plain = orvane::DvsFileReader::createFileReader(path);
        plain->loadFile();
        // Every frame counts as large: with two decoders both decode.
        ahead = std::make_unique<FrameDecodeAhead>(GetParam().decoders, 0);
        ahead->setReader(reader.get(), kStart, GetParam().secondReader ? path : std::string());
        if (GetParam().secondReader) {
            ASSERT_TRUE(waitForTwoReaders());
        }
    }

    // Waits until `holds` does, for up to a minute: long enough for a
    // sanitizer build on a busy machine, and over as soon as it holds.
    template <typename Condition>
    static bool waitFor(Condition holds)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!holds() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return holds();
    }

    bool waitForTwoReaders()
    {
        return waitFor([this] { return ahead->twoReaders(); });
    }

    void TearDown() override { ahead->setReader(nullptr, 0); }

    // The frame a plain reader gives from that position.
    std::vector<Event2D> expected(uint64_t from, uint64_t span, uint64_t window)
    {
        const auto frame = render::readFrame(*plain, from, span, window, kStart);
        return frame ? *frame : std::vector<Event2D>();
    }

    orvane_test::ScratchDir scratch;
    std::string path;
    std::vector<Event2D> events;
    std::unique_ptr<orvane::DvsFileReader> reader;
    std::unique_ptr<orvane::DvsFileReader> plain;
    std::unique_ptr<FrameDecodeAhead> ahead;
};

TEST_P(DecodeAhead, FramesAreThoseOfASequentialReadToTheEnd)
{
    struct Case {
        uint64_t span;
        uint64_t window;
    };
    for (const Case c : {Case{33333, 33333}, Case{333330, 33333}, Case{3333, 33333}, Case{33333, 1000}}) {
        SCOPED_TRACE(std::to_string(c.span) + " / " + std::to_string(c.window));
        ASSERT_TRUE(ahead->seek(kStart));
        uint64_t from = kStart;
        size_t frames = 0;
        while (auto frame = ahead->next(c.span, c.window)) {
            ASSERT_TRUE(sameEvents(*frame, expected(from, c.span, c.window))) << "frame " << frames;
            from += c.span;
            EXPECT_EQ(ahead->position(), from);
            ++frames;
        }
        // Frames go on while their window starts at or before the last event.
        size_t whole = 0;
        for (uint64_t end = kStart + c.span;
             end - std::min(c.window, end - kStart) <= events.back().timestamp; end += c.span) {
            ++whole;
        }
        EXPECT_EQ(frames, whole) << "every frame";
        // At the end the position stays, and the end repeats.
        EXPECT_EQ(ahead->position(), from);
        EXPECT_FALSE(ahead->next(c.span, c.window));
    }
}

TEST_P(DecodeAhead, SeekStepAndOtherSettingsDropTheFrameDecodedAhead)
{
    const uint64_t span = 33333;
    ASSERT_TRUE(ahead->next(span, span));  // frame 0; frame 1 is being decoded
    // A seek: the next frame starts there, not at frame 1.
    ASSERT_TRUE(ahead->seek(2000000));
    auto frame = ahead->next(span, span);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(sameEvents(*frame, expected(2000000, span, span)));
    // A step (one frame read without decoding ahead) is the frame after.
    frame = ahead->readOne(span, span);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(sameEvents(*frame, expected(2000000 + span, span, span)));
    // Another span and window: the frame decoded ahead for the old ones is
    // not used.
    ASSERT_TRUE(ahead->next(span, span));
    frame = ahead->next(3333, 100);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(sameEvents(*frame, expected(2000000 + 3 * span, 3333, 100)));
    // A seek the reader refuses leaves the position where it was.
    const uint64_t before = ahead->position();
    EXPECT_FALSE(ahead->seek(10000000));
    EXPECT_EQ(ahead->position(), before);
    frame = ahead->next(3333, 100);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(sameEvents(*frame, expected(before, 3333, 100)));
}

TEST_P(DecodeAhead, QuietFramesAreEmptyNotTheEnd)
{
    ASSERT_TRUE(ahead->seek(1100000));
    const auto frame = ahead->next(33333, 33333);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->empty());
    EXPECT_TRUE(ahead->next(33333, 33333));
}

TEST_P(DecodeAhead, ReaderCanBeReleasedWhileAFrameIsDecodedAhead)
{
    ASSERT_TRUE(ahead->next(333330, 333330));  // a large frame is decoded ahead
    ahead->setReader(nullptr, 0);              // waits for it, then forgets it
    reader.reset();
    EXPECT_FALSE(ahead->next(33333, 33333));
    EXPECT_FALSE(ahead->seek(kStart));
}

TEST_P(DecodeAhead, ASecondReaderThatCannotOpenLeavesTheFirstToDecode)
{
    ahead->setReader(reader.get(), kStart, scratch.path("missing.raw"));
    // Once the second thread has tried the file, there is still one reader.
    ASSERT_TRUE(waitFor([this] { return ahead->secondReaderSettledForTests(); }));
    EXPECT_FALSE(ahead->twoReaders());
    uint64_t from = kStart;
    for (int i = 0; i < 20; ++i, from += 33333) {
        const auto frame = ahead->next(33333, 33333);
        ASSERT_TRUE(frame);
        EXPECT_TRUE(sameEvents(*frame, expected(from, 33333, 33333))) << "frame " << i;
    }
}

const Mode kModes[] = {
    {"one_decoder", 1, false},
    {"two_decoders_one_reader", 2, false},
    {"two_decoders_two_readers", 2, true},
};

INSTANTIATE_TEST_SUITE_P(Modes, DecodeAhead, ::testing::ValuesIn(kModes),
                         [](const ::testing::TestParamInfo<Mode>& i) { return std::string(i.param.name); });

}  // namespace
