// A scripted camera delivers the street mix at 100 M events/s for 10 s, in
// real time, while it records: the file must hold every event, exactly, and
// the recorder's queue must stay bounded. Takes 20 to 40 s; built without
// sanitizers only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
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

constexpr double kEventsPerSecond = 100e6;
constexpr uint64_t kRunUs = 10000;  // one run per 10 ms of camera time
constexpr int kRuns = 1000;         // 10 s
constexpr uint64_t kStartUs = uint64_t(7) << 32;  // a camera open for a few hours

// The events of one 10 ms run of the street mix (about a million), from
// words made by the street-mix generator and read back by the driver.
std::vector<Event2D> streetMixRun(const ScratchDir& dir)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = kEventsPerSecond;
    o.seed = 3;
    orvane::testing::StreetMixEvt3 mix(o);
    std::string words;
    mix.next(kRunUs, words);
    const std::string path = dir.path("template.raw");
    writeBytes(path, kEvt3Header + words);
    return readFile(path);
}

// Run k of the recording: the template moved k runs on.
void makeRun(const std::vector<Event2D>& templ, int k, std::vector<Event2D>& run)
{
    run = templ;
    const uint64_t shift = kStartUs + uint64_t(k) * kRunUs;
    for (auto& e : run) e.timestamp += shift;
}

TEST(RecordingThroughput, HundredMillionEventsPerSecondForTenSecondsAreAllRecorded)
{
    ScratchDir dir;
    const std::vector<Event2D> templ = streetMixRun(dir);
    ASSERT_GT(templ.size(), 900000u);
    ASSERT_LT(templ.back().timestamp, kRunUs);

    vc::reset();
    ASSERT_TRUE(vc::addScripted("ORV-RATE"));
    orvane::DvsCameraManager manager;
    auto camera = manager.openCamera("ORV-RATE");
    ASSERT_NE(camera, nullptr);
    const std::string path = dir.path("rate.raw");
    camera->startRecording(path);
    ASSERT_TRUE(camera->isRecording());

    // Each run is handed over when the camera's clock reaches its end.
    using Clock = std::chrono::steady_clock;
    const auto t0 = Clock::now();
    std::vector<Event2D> run;
    for (int k = 0; k < kRuns; ++k) {
        makeRun(templ, k, run);
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(uint64_t(k + 1) * kRunUs));
        ASSERT_TRUE(vc::pushRun("ORV-RATE", std::move(run)));
    }
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-RATE", 60000));
    const double deliverySeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    camera->stopRecording();
    const double recordSeconds = std::chrono::duration<double>(Clock::now() - t0).count();

    const uint64_t total = uint64_t(kRuns) * templ.size();
    vc::RecordingReport report;
    ASSERT_TRUE(vc::lastRecording("ORV-RATE", report));
    std::printf("%llu events delivered in %.2f s (%.1f M events/s), recorded after %.2f s; "
                "peak queue %llu events (limit %llu), %llu dropped\n",
                static_cast<unsigned long long>(report.eventsDelivered), deliverySeconds,
                double(report.eventsDelivered) / deliverySeconds / 1e6, recordSeconds,
                static_cast<unsigned long long>(report.peakQueuedEvents),
                static_cast<unsigned long long>(size_t(64) << 20),
                static_cast<unsigned long long>(report.eventsDropped));
    RecordProperty("delivered_Mev_per_s", std::to_string(double(total) / deliverySeconds / 1e6));
    RecordProperty("peak_queued_events", std::to_string(report.peakQueuedEvents));
    EXPECT_EQ(report.eventsDelivered, total);
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_EQ(report.eventsWritten, total);
    EXPECT_TRUE(report.complete);
    EXPECT_GT(report.peakQueuedEvents, 0u);
    EXPECT_LE(report.peakQueuedEvents, uint64_t(64) << 20);

    // The file, read back slice by slice, holds every run in order.
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), total);
    uint64_t index = 0;
    uint64_t mismatches = 0;
    while (auto slice = reader->readNextSlice(kRunUs)) {
        for (const Event2D& e : *slice) {
            const Event2D& t = templ[index % templ.size()];
            const uint64_t shift = kStartUs + (index / templ.size()) * kRunUs;
            if (mismatches == 0 && !sameEvent(e, Event2D(t.x, t.y, t.polarity, t.timestamp + shift)))
                ADD_FAILURE() << "event " << index << " differs: " << show(e);
            mismatches += sameEvent(e, Event2D(t.x, t.y, t.polarity, t.timestamp + shift)) ? 0 : 1;
            ++index;
        }
    }
    EXPECT_EQ(index, total);
    EXPECT_EQ(mismatches, 0u);
    camera.reset();
    vc::reset();
}

}  // namespace
