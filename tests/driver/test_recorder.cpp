// A camera's recording, shown independently of the machine's speed: at a
// rate far below what any machine writes, the file holds every event; with
// the writer held on purpose, the bounded queue fills, the runs past it are
// dropped and every figure of the report adds up. (How fast the recorder
// really is, and the highest rate it records without loss, is measured by
// bench_recording.)
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "orvane/driver.h"
#include "orvane/virtual_camera.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;
using orvane::Event2D;
namespace vc = orvane::virtual_camera;

namespace {

constexpr const char* kSerial = "ORV-RECORD";
constexpr uint64_t kRunUs = 1000;                 // one run per millisecond, as a camera delivers
constexpr uint64_t kStartUs = uint64_t(7) << 32;  // a camera open for a few hours

// `count` consecutive runs of one millisecond of synthetic events.
std::vector<std::vector<Event2D>> runsOf(double eventsPerSecond, int count)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = eventsPerSecond;
    o.seed = 3;
    o.startUs = kStartUs;
    orvane::testing::SyntheticStream stream(o);
    std::vector<std::vector<Event2D>> runs(static_cast<size_t>(count));
    for (auto& run : runs) stream.next(kRunUs, run);
    return runs;
}

std::vector<Event2D> joined(std::vector<std::vector<Event2D>>::const_iterator first,
                            std::vector<std::vector<Event2D>>::const_iterator last)
{
    std::vector<Event2D> all;
    for (auto run = first; run != last; ++run) all.insert(all.end(), run->begin(), run->end());
    return all;
}

class Recorder : public ::testing::Test {
protected:
    void SetUp() override
    {
        vc::reset();
        ASSERT_TRUE(vc::addScripted(kSerial));
        camera = manager.openCamera(kSerial);
        ASSERT_NE(camera, nullptr);
    }
    void TearDown() override
    {
        vc::holdRecordingWriter(kSerial, false);
        camera.reset();
        vc::reset();
    }

    vc::RecordingReport finishedReport()
    {
        vc::RecordingReport report;
        EXPECT_TRUE(vc::lastRecording(kSerial, report));
        return report;
    }

    ScratchDir dir;
    orvane::DvsCameraManager manager;
    std::shared_ptr<orvane::DvsCamera> camera;
};

// Two seconds at 3 M events/s, each run handed over when the camera's clock
// reaches its end: the file reads back event for event.
TEST_F(Recorder, AFewMillionEventsPerSecondAreRecordedEventForEvent)
{
    const auto runs = runsOf(3e6, 2000);
    const std::string path = dir.path("steady.raw");
    camera->startRecording(path);
    ASSERT_TRUE(camera->isRecording());
    const auto t0 = std::chrono::steady_clock::now();
    for (size_t k = 0; k < runs.size(); ++k) {
        std::this_thread::sleep_until(t0 + std::chrono::microseconds((k + 1) * kRunUs));
        ASSERT_TRUE(vc::pushRun(kSerial, runs[k]));
    }
    ASSERT_TRUE(vc::waitUntilDelivered(kSerial, 600000));
    camera->stopRecording();

    const std::vector<Event2D> expected = joined(runs.begin(), runs.end());
    const vc::RecordingReport report = finishedReport();
    EXPECT_EQ(report.eventsDelivered, expected.size());
    EXPECT_EQ(report.eventsWritten, expected.size());
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_TRUE(report.complete);
    EXPECT_GT(report.peakQueuedEvents, 0u);
    EXPECT_LE(report.peakQueuedEvents, report.queueLimitEvents);
    EXPECT_TRUE(sameEvents(readFile(path), expected));
}

// The writer is held while the camera delivers three times what the queue
// takes: the runs that fit are kept, every later one is dropped whole, and
// once released the writer completes a valid file of exactly the kept runs.
TEST_F(Recorder, AWriterThatFallsBehindDropsWholeRunsAndAccountsForEachEvent)
{
    const auto runs = runsOf(2e6, 60);  // 2,000 events each
    for (const auto& run : runs) ASSERT_EQ(run.size(), 2000u);
    constexpr uint64_t kLimit = 40000;  // room for 20 runs
    ASSERT_TRUE(vc::setRecordingQueueLimit(kSerial, kLimit));
    ASSERT_TRUE(vc::holdRecordingWriter(kSerial, true));
    const std::string path = dir.path("overload.raw");
    camera->startRecording(path);
    ASSERT_TRUE(camera->isRecording());
    for (const auto& run : runs) ASSERT_TRUE(vc::pushRun(kSerial, run));
    ASSERT_TRUE(vc::waitUntilDelivered(kSerial, 600000));
    ASSERT_TRUE(vc::holdRecordingWriter(kSerial, false));
    camera->stopRecording();

    const vc::RecordingReport report = finishedReport();
    EXPECT_EQ(report.eventsDelivered, 120000u);
    EXPECT_EQ(report.eventsWritten, kLimit);
    EXPECT_EQ(report.eventsDropped, 120000u - kLimit);
    EXPECT_EQ(report.eventsWritten + report.eventsDropped, report.eventsDelivered);
    EXPECT_EQ(report.peakQueuedEvents, kLimit);
    EXPECT_EQ(report.queueLimitEvents, kLimit);
    EXPECT_FALSE(report.complete);

    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), kLimit);
    EXPECT_TRUE(sameEvents(readAll(*reader), joined(runs.begin(), runs.begin() + 20)));

    // The next recording of the same camera starts with an empty queue.
    const std::string next = dir.path("after.raw");
    camera->startRecording(next);
    for (size_t k = 0; k < 10; ++k) ASSERT_TRUE(vc::pushRun(kSerial, runs[k]));
    ASSERT_TRUE(vc::waitUntilDelivered(kSerial, 600000));
    camera->stopRecording();
    const vc::RecordingReport second = finishedReport();
    EXPECT_EQ(second.eventsWritten, 20000u);
    EXPECT_EQ(second.eventsDropped, 0u);
    EXPECT_TRUE(second.complete);
    EXPECT_TRUE(sameEvents(readFile(next), joined(runs.begin(), runs.begin() + 10)));
}

// What the callbacks saw before stopRecording was called is in the file,
// even while the camera is delivering: a viewer can compare its own count of
// the events with the file's to tell whether the recording lost any.
TEST_F(Recorder, EveryEventTheCallbacksSawBeforeTheStopIsInTheFile)
{
    const auto runs = runsOf(2e6, 400);
    std::atomic<bool> counting{false};
    std::atomic<uint64_t> seen{0};
    camera->addEventCallback([&](const Event2D* first, const Event2D* last) {
        if (counting) seen += uint64_t(last - first);
    });
    camera->start();
    const std::string path = dir.path("stop.raw");
    camera->startRecording(path);
    counting = true;
    std::atomic<bool> pushing{true};
    std::thread feeder([&] {
        for (size_t k = 0; pushing; k = (k + 1) % runs.size()) {
            vc::pushRun(kSerial, runs[k]);
            if (k % 8 == 7) vc::waitUntilDelivered(kSerial, 600000);  // a few runs queued at a time
        }
    });
    // Stops while runs are being delivered: wait until some have been seen.
    while (seen.load() < 100000) std::this_thread::yield();
    counting = false;
    camera->stopRecording();
    pushing = false;
    feeder.join();
    camera->stop();

    const vc::RecordingReport report = finishedReport();
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_GE(report.eventsWritten, seen.load());
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), report.eventsWritten);
}

TEST(RecorderHooks, UnknownCamerasAreRefused)
{
    EXPECT_FALSE(vc::setRecordingQueueLimit("NO-SUCH-CAMERA", 10));
    EXPECT_FALSE(vc::holdRecordingWriter("NO-SUCH-CAMERA", true));
}

}  // namespace
