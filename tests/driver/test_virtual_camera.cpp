// Cameras: the list, opening, callbacks (also while runs are delivered) and
// recording. Runs under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "orvane/driver.h"
#include "orvane/virtual_camera.h"
#include "raw_test_util.h"
#include "synthetic_stream.h"

using namespace orvane_test;
using orvane::Event2D;
namespace vc = orvane::virtual_camera;

namespace {

// Collects every run a callback receives.
class Collector {
public:
    // Returns a callback bound to this collector through `this`, so the collector must outlive its
    // registration; every test here removes the callback, stops the camera or drops the camera
    // before the collector goes out of scope. Each call appends one run under the mutex and wakes
    // any waiter in waitForRuns.
    orvane::EventCallback callback()
    {
        return [this](const Event2D* first, const Event2D* last) {
            std::lock_guard<std::mutex> lock(mutex);
            events.insert(events.end(), first, last);
            ++runs;
            changed.notify_all();
        };
    }
    // The default is long enough for a sanitizer build on a busy machine; the
    // wait ends as soon as the runs have come.
    bool waitForRuns(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate form rechecks the count after every wake-up, spurious ones included, and
        // returns false only if fewer than n runs have arrived when the timeout runs out.
        return changed.wait_for(lock, timeout, [&] { return runs >= n; });
    }
    size_t runCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return runs;
    }
    // Returns a copy of everything collected so far. The vector is never cleared, so two calls
    // with no delivery in between return the same size, which the stream-restart test relies on.
    std::vector<Event2D> take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event2D> events;
    size_t runs = 0;
};

// At 2.0e6 events/s each 1000 µs run holds about 2,000 events; the tests count on that, e.g. 40
// runs giving 80,000 events and 5 runs giving 10,000.
std::vector<std::vector<Event2D>> scriptedRuns(uint64_t startUs, int count)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = 2.0e6;
    o.startUs = startUs;
    orvane::testing::SyntheticStream stream(o);
    std::vector<std::vector<Event2D>> runs(static_cast<size_t>(count));
    for (auto& run : runs) stream.next(1000, run);
    return runs;
}

class Cameras : public ::testing::Test {
protected:
    void SetUp() override
    {
        // reset leaves the demo camera listed first, ahead of the two scripted cameras added here.
        // The second one is added without a size and takes the default.
        vc::reset();
        ASSERT_TRUE(vc::addScripted("ORV-TEST-A", 640, 480));
        ASSERT_TRUE(vc::addScripted("ORV-TEST-B"));
    }
    void TearDown() override { vc::reset(); }
    orvane::DvsCameraManager manager;
    ScratchDir dir;
};

TEST_F(Cameras, ListsConnectedCamerasInOrder)
{
    auto descs = manager.getCameraDescs();
    ASSERT_EQ(descs.size(), 3u);
    EXPECT_EQ(descs[0].serial, vc::kDemoSerial);
    EXPECT_EQ(descs[1].serial, "ORV-TEST-A");
    EXPECT_EQ(descs[1].width, 640);
    EXPECT_EQ(descs[2].serial, "ORV-TEST-B");
    // A serial that is already listed cannot be added a second time.
    EXPECT_FALSE(vc::addScripted("ORV-TEST-A"));
    ASSERT_TRUE(vc::unplug("ORV-TEST-A"));
    descs = manager.getCameraDescs();
    ASSERT_EQ(descs.size(), 2u);
    EXPECT_EQ(descs[1].serial, "ORV-TEST-B");
    // clear removes the demo camera as well, which reset does not.
    vc::clear();
    EXPECT_TRUE(manager.getCameraDescs().empty());
}

TEST_F(Cameras, OpenUnknownFailingAndUnpluggedGiveEmptyHandles)
{
    EXPECT_EQ(manager.openCamera("NO-SUCH-CAMERA"), nullptr);
    // The failure flag applies to each later open until it is cleared, and clearing it makes the
    // same serial open again.
    ASSERT_TRUE(vc::setOpenFails("ORV-TEST-A", true));
    EXPECT_EQ(manager.openCamera("ORV-TEST-A"), nullptr);
    ASSERT_TRUE(vc::setOpenFails("ORV-TEST-A", false));
    EXPECT_NE(manager.openCamera("ORV-TEST-A"), nullptr);
    ASSERT_TRUE(vc::unplug("ORV-TEST-B"));
    EXPECT_EQ(manager.openCamera("ORV-TEST-B"), nullptr);
}

TEST_F(Cameras, OpeningAnOpenSerialGivesTheSameCamera)
{
    auto a = manager.openCamera("ORV-TEST-A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager.openCamera("ORV-TEST-A"), a);
    orvane::DvsCameraManager other;
    // Separate managers and copies of a manager hand back the same shared camera for a serial that
    // is already open.
    EXPECT_EQ(other.openCamera("ORV-TEST-A"), a);
    orvane::DvsCameraManager copy(manager);
    EXPECT_EQ(copy.openCamera("ORV-TEST-A"), a);
    EXPECT_EQ(a->getDvsDesc().serial, "ORV-TEST-A");
    EXPECT_EQ(a->getWidth(), 640);
    EXPECT_EQ(a->getHeight(), 480);
    EXPECT_TRUE(a->isConnected());
}

TEST_F(Cameras, TheManagerDoesNotKeepACameraAlive)
{
    std::weak_ptr<orvane::DvsCamera> weak;
    {
        auto a = manager.openCamera("ORV-TEST-A");
        weak = a;
    }
    // The handle expires as soon as the test drops its only copy, so the manager keeps no strong
    // reference; reopening afterwards builds a new camera.
    EXPECT_TRUE(weak.expired());
    auto again = manager.openCamera("ORV-TEST-A");
    EXPECT_NE(again, nullptr);
}

TEST_F(Cameras, UnplugMakesAnOpenCameraDisconnected)
{
    auto a = manager.openCamera("ORV-TEST-A");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(vc::unplug("ORV-TEST-A"));
    EXPECT_FALSE(a->isConnected());
    Collector c;
    a->addEventCallback(c.callback());
    a->start();
    // pushRun still accepts the run, but an unplugged camera never delivers it, so the short 50 ms
    // wait fails and the collector stays empty.
    ASSERT_TRUE(vc::pushRun("ORV-TEST-A", {{1, 1, 1, 1}}));
    EXPECT_FALSE(vc::waitUntilDelivered("ORV-TEST-A", 50));
    EXPECT_TRUE(c.take().empty());
}

TEST_F(Cameras, StartedCameraDeliversPushedRunsInOrder)
{
    auto a = manager.openCamera("ORV-TEST-A");
    Collector c;
    a->addEventCallback(c.callback());
    const auto runs = scriptedRuns(1000, 5);
    for (const auto& r : runs) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", r));
    // Runs pushed before start are held back, not discarded; after start they arrive whole and in
    // the order they were pushed.
    EXPECT_FALSE(vc::waitUntilDelivered("ORV-TEST-A", 20));  // not started: nothing moves
    a->start();
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    std::vector<Event2D> expected;
    for (const auto& r : runs) expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_TRUE(sameEvents(c.take(), expected));
    a->stop();
}

TEST_F(Cameras, CallbackIdsAreNeverReused)
{
    auto a = manager.openCamera("ORV-TEST-A");
    auto b = manager.openCamera("ORV-TEST-B");
    std::set<uint32_t> ids;
    for (int i = 0; i < 50; ++i) {
        // Even ids alternate between the two cameras, and each is removed straight after it is
        // added; all 50 must still be different.
        const uint32_t id = (i % 2 ? a : b)->addEventCallback([](const Event2D*, const Event2D*) {});
        EXPECT_TRUE(ids.insert(id).second) << id;
        (i % 2 ? a : b)->removeEventCallback(id);
    }
}

TEST_F(Cameras, NoCallAfterRemoveReturnsWhileRunsAreDelivered)
{
    auto cam = manager.openCamera(vc::kDemoSerial);  // delivers a run every millisecond
    ASSERT_NE(cam, nullptr);
    cam->start();
    for (int round = 0; round < 20; ++round) {
        std::atomic<bool> removed{false};
        std::atomic<int> calls{0};
        std::atomic<int> callsAfterRemove{0};
        // The removed flag is raised only after removeEventCallback has returned, so any call
        // counted in callsAfterRemove started after the removal was complete.
        const uint32_t id = cam->addEventCallback([&](const Event2D* first, const Event2D* last) {
            if (removed) ++callsAfterRemove;
            ++calls;
            EXPECT_LE(first, last);
        });
        while (calls < 2) std::this_thread::yield();
        cam->removeEventCallback(id);
        removed = true;
        // Give the driver thread a few more runs to get it wrong.
        const int seen = calls;
        Collector probe;
        // The probe is added only after the removal. Three runs reaching it prove the driver
        // thread delivered more runs after the removal, and none of them reached the removed
        // callback.
        const uint32_t probeId = cam->addEventCallback(probe.callback());
        ASSERT_TRUE(probe.waitForRuns(3));
        cam->removeEventCallback(probeId);
        EXPECT_EQ(callsAfterRemove, 0);
        EXPECT_EQ(calls, seen);
    }
    cam->stop();
}

TEST_F(Cameras, ACallbackMayRemoveItselfAndAddAnother)
{
    auto a = manager.openCamera("ORV-TEST-A");
    std::atomic<int> selfCalls{0};
    Collector later;
    // The id is atomic because the callback reads it on the driver thread. It is assigned before
    // start, so the first call already sees it.
    std::atomic<uint32_t> selfId{0};
    selfId = a->addEventCallback([&](const Event2D*, const Event2D*) {
        ++selfCalls;
        a->removeEventCallback(selfId);
        a->addEventCallback(later.callback());
    });
    a->start();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", {{uint16_t(i), 0, 1, uint64_t(i)}}));
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    EXPECT_EQ(selfCalls, 1);
    // Run 0 goes to the self-removing callback, which is not called again; runs 1 and 2 go to the
    // callback it added, so later holds 2 single-event runs.
    EXPECT_EQ(later.take().size(), 2u);
    a->stop();
}

TEST_F(Cameras, DemoCameraDeliversAMovingSceneWithSteadyTimestamps)
{
    auto cam = manager.openCamera(vc::kDemoSerial);
    Collector c;
    const uint32_t id = cam->addEventCallback(c.callback());
    const auto before = std::chrono::steady_clock::now();
    cam->start();
    ASSERT_TRUE(c.waitForRuns(20));
    cam->removeEventCallback(id);
    cam->stop();
    const auto events = c.take();
    ASSERT_GT(events.size(), 1000u);
    for (size_t i = 1; i < events.size(); ++i) ASSERT_LE(events[i - 1].timestamp, events[i].timestamp);
    for (const auto& e : events) {
        ASSERT_LT(e.x, 1280);
        ASSERT_LT(e.y, 720);
    }
    const auto spanUs = events.back().timestamp - events.front().timestamp;
    const auto wallUs =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before)
            .count();
    // The recorded time span may exceed the measured wall time by at most one 1000 µs run, so the
    // demo camera's clock never runs ahead of real time.
    EXPECT_LE(spanUs, uint64_t(wallUs) + 1000);
    // Both polarities appear.
    size_t on = 0;
    for (const auto& e : events) on += e.polarity ? 1 : 0;
    EXPECT_GT(on, 0u);
    EXPECT_LT(on, events.size());
}

TEST_F(Cameras, RecordingGivesBackExactlyTheDeliveredEvents)
{
    auto a = manager.openCamera("ORV-TEST-A");
    Collector c;
    a->addEventCallback(c.callback());
    a->start();
    const std::string path = dir.path("rec.raw");
    a->startRecording(path);
    EXPECT_TRUE(a->isRecording());
    // Times far beyond the first 24-bit period, as a camera open for hours has.
    for (const auto& r : scriptedRuns(uint64_t(3) << 32, 40)) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", r));
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    a->stopRecording();
    EXPECT_FALSE(a->isRecording());
    const auto delivered = c.take();
    ASSERT_EQ(delivered.size(), 80000u);
    EXPECT_TRUE(sameEvents(readFile(path), delivered));
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    // The file header carries the camera's serial and sensor width, here those set up for
    // ORV-TEST-A.
    EXPECT_EQ(reader->getFormat().header.at("serial_number"), "ORV-TEST-A");
    EXPECT_EQ(reader->getWidth(), 640);
}

TEST_F(Cameras, TheLastRecordingReportsWhatItWrote)
{
    vc::RecordingReport report;
    EXPECT_FALSE(vc::lastRecording("NO-SUCH-CAMERA", report));
    EXPECT_FALSE(vc::lastRecording("ORV-TEST-A", report));  // nothing recorded yet
    auto a = manager.openCamera("ORV-TEST-A");
    const auto runs = scriptedRuns(1000, 5);  // 2,000 events each

    a->startRecording(dir.path("clean.raw"));
    for (const auto& r : runs) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", r));
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    // lastRecording reports only finished recordings, so it is false until stopRecording returns.
    EXPECT_FALSE(vc::lastRecording("ORV-TEST-A", report));  // still recording
    a->stopRecording();
    ASSERT_TRUE(vc::lastRecording("ORV-TEST-A", report));
    EXPECT_EQ(report.eventsDelivered, 10000u);
    EXPECT_EQ(report.eventsWritten, 10000u);
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_TRUE(report.complete);
    // The queue held at least one whole 2,000-event run at its peak and never more than the 10,000
    // events delivered.
    EXPECT_GE(report.peakQueuedEvents, 2000u);
    EXPECT_LE(report.peakQueuedEvents, 10000u);
    EXPECT_GE(report.queueLimitEvents, report.peakQueuedEvents);

    // A second recording replaces the report; an event beyond the sensor's
    // coordinates cannot be written, so it is not complete.
    a->startRecording(dir.path("altered.raw"));
    ASSERT_TRUE(vc::pushRun("ORV-TEST-A", runs[0]));
    // x = 4000 lies outside the 640-pixel width. It counts as delivered but is neither written nor
    // dropped, giving 2001 delivered, 2000 written, 0 dropped, and the report is marked
    // incomplete.
    ASSERT_TRUE(vc::pushRun("ORV-TEST-A", {{4000, 1, 1, 9000}}));
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    a->stopRecording();
    ASSERT_TRUE(vc::lastRecording("ORV-TEST-A", report));
    EXPECT_EQ(report.eventsDelivered, 2001u);
    EXPECT_EQ(report.eventsWritten, 2000u);
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_FALSE(report.complete);
}

TEST_F(Cameras, StopDoesNotEndARecording)
{
    auto a = manager.openCamera("ORV-TEST-A");
    const std::string path = dir.path("rec.raw");
    a->start();
    a->startRecording(path);
    a->stop();
    EXPECT_TRUE(a->isRecording());
    const auto runs = scriptedRuns(0, 3);
    for (const auto& r : runs) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", r));
    // Although the stream is stopped, the runs are still delivered while the recording is open,
    // and the file holds all three.
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    a->start();
    a->stop();
    a->stopRecording();
    std::vector<Event2D> expected;
    for (const auto& r : runs) expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_TRUE(sameEvents(readFile(path), expected));
}

TEST_F(Cameras, ReleasingTheCameraCompletesARecording)
{
    const std::string path = dir.path("released.raw");
    // The runs start at 7 µs. Releasing the camera inside the block, with no stopRecording call,
    // still leaves a readable file holding all 30 runs.
    const auto runs = scriptedRuns(7, 30);
    {
        auto a = manager.openCamera("ORV-TEST-A");
        a->start();
        a->startRecording(path);
        for (const auto& r : runs) ASSERT_TRUE(vc::pushRun("ORV-TEST-A", r));
        ASSERT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    }  // last handle released while recording
    std::vector<Event2D> expected;
    for (const auto& r : runs) expected.insert(expected.end(), r.begin(), r.end());
    EXPECT_TRUE(sameEvents(readFile(path), expected));
}

TEST_F(Cameras, RecordingWhileStartingAndStoppingTheStream)
{
    auto cam = manager.openCamera(vc::kDemoSerial);
    Collector c;
    cam->addEventCallback(c.callback());
    const std::string path = dir.path("demo.raw");
    cam->startRecording(path);
    // Each start streams until at least one more run has come.
    for (int i = 0; i < 10; ++i) {
        // Each restart waits for one run beyond the count seen so far, so every start/stop cycle
        // delivers at least one run into the same recording.
        const size_t before = c.runCount();
        cam->start();
        ASSERT_TRUE(c.waitForRuns(before + 1));
        cam->stop();
    }
    cam->stopRecording();
    // Once stop() has returned no callback runs, so the collector may go.
    const size_t delivered = c.take().size();
    // After a 5 ms pause the collected size has not grown, confirming that no callback ran after
    // stop and stopRecording returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c.take().size(), delivered);
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    const auto events = readAll(*reader);
    EXPECT_GT(events.size(), 0u);
    // Timestamps stay in order across all ten restarts of the stream.
    for (size_t i = 1; i < events.size(); ++i) ASSERT_LE(events[i - 1].timestamp, events[i].timestamp);
}

TEST_F(Cameras, UnwritableRecordingPathRecordsNothingAndSaysWhy)
{
    auto a = manager.openCamera("ORV-TEST-A");
    a->start();
    ::testing::internal::CaptureStderr();
    // The failure is reported on stderr with the offending path, and the camera is left not
    // recording.
    a->startRecording("/nonexistent-dir-orvane/rec.raw");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(a->isRecording());
    EXPECT_NE(err.find("/nonexistent-dir-orvane/rec.raw"), std::string::npos) << err;
    ASSERT_TRUE(vc::pushRun("ORV-TEST-A", {{1, 1, 1, 1}}));
    // The failed recording does not block delivery: the run still reaches the started camera.
    EXPECT_TRUE(vc::waitUntilDelivered("ORV-TEST-A"));
    a->stopRecording();  // harmless without a recording
    a->stop();
}

}  // namespace
