// A scripted camera delivers the street mix at 100 M events/s for 10 s, in
// real time and one run per millisecond, while it records: the file must
// hold every event, exactly, and the recorder's queue must stay bounded.
// Takes 20 to 40 s on two free cores; built without sanitizers only. On a
// machine that cannot give it that, ORVANE_RECORDING_TEST_RATE (events per
// second) sets a lower rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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

constexpr uint64_t kPeriodUs = 10000;             // the street mix repeats every 10 ms
constexpr uint64_t kRunUs = 1000;                 // one run per millisecond, as a camera delivers
constexpr int kRuns = 10000;                      // 10 s
constexpr uint64_t kStartUs = uint64_t(7) << 32;  // a camera open for a few hours

double eventsPerSecond()
{
    const char* rate = std::getenv("ORVANE_RECORDING_TEST_RATE");
    return rate && std::atof(rate) > 0 ? std::atof(rate) : 100e6;
}

// The events of 10 ms of the street mix (about a million at 100 M events/s),
// from words made by the street-mix generator and read back by the driver.
std::vector<Event2D> streetMixPeriod(const ScratchDir& dir, double rate)
{
    orvane::testing::SyntheticStreamOptions o;
    o.eventsPerSecond = rate;
    o.seed = 3;
    orvane::testing::StreetMixEvt3 mix(o);
    std::string words;
    mix.next(kPeriodUs, words);
    const std::string path = dir.path("period.raw");
    writeBytes(path, kEvt3Header + words);
    return readFile(path);
}

// The event at position i of the recording: the period repeated, each time
// 10 ms later.
Event2D expectedEvent(const std::vector<Event2D>& period, uint64_t i)
{
    const Event2D& e = period[i % period.size()];
    return Event2D(e.x, e.y, e.polarity, e.timestamp + kStartUs + i / period.size() * kPeriodUs);
}

TEST(RecordingThroughput, HundredMillionEventsPerSecondForTenSecondsAreAllRecorded)
{
    ScratchDir dir;
    const double rate = eventsPerSecond();
    const std::vector<Event2D> period = streetMixPeriod(dir, rate);
    ASSERT_GT(double(period.size()), 0.9 * rate * 1e-6 * double(kPeriodUs));
    ASSERT_LT(period.back().timestamp, kPeriodUs);
    // Where each millisecond of the period starts.
    std::vector<size_t> runStart;
    for (uint64_t t = 0; t <= kPeriodUs; t += kRunUs)
        runStart.push_back(
            size_t(std::lower_bound(period.begin(), period.end(), t,
                                    [](const Event2D& e, uint64_t v) { return e.timestamp < v; }) -
                   period.begin()));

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
    const std::clock_t cpu0 = std::clock();
    const int runsPerPeriod = int(kPeriodUs / kRunUs);
    for (int k = 0; k < kRuns; ++k) {
        const int part = k % runsPerPeriod;
        const uint64_t shift = kStartUs + uint64_t(k / runsPerPeriod) * kPeriodUs;
        std::vector<Event2D> run(period.begin() + ptrdiff_t(runStart[size_t(part)]),
                                 period.begin() + ptrdiff_t(runStart[size_t(part) + 1]));
        for (auto& e : run) e.timestamp += shift;
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(uint64_t(k + 1) * kRunUs));
        ASSERT_TRUE(vc::pushRun("ORV-RATE", std::move(run)));
    }
    ASSERT_TRUE(vc::waitUntilDelivered("ORV-RATE", 60000));
    const double deliverySeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    camera->stopRecording();
    const double recordSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpuSeconds = double(std::clock() - cpu0) / CLOCKS_PER_SEC;

    const uint64_t total = uint64_t(kRuns / runsPerPeriod) * period.size();
    vc::RecordingReport report;
    ASSERT_TRUE(vc::lastRecording("ORV-RATE", report));
    std::printf(
        "%llu events delivered in %.2f s (%.1f M events/s), recorded after %.2f s; peak queue %llu "
        "events (limit %llu), %llu dropped; %.1f ns of CPU per event\n",
        static_cast<unsigned long long>(report.eventsDelivered), deliverySeconds,
        double(report.eventsDelivered) / deliverySeconds / 1e6, recordSeconds,
        static_cast<unsigned long long>(report.peakQueuedEvents),
        static_cast<unsigned long long>(report.queueLimitEvents),
        static_cast<unsigned long long>(report.eventsDropped), cpuSeconds * 1e9 / double(total));
    RecordProperty("delivered_Mev_per_s", std::to_string(double(total) / deliverySeconds / 1e6));
    RecordProperty("peak_queued_events", std::to_string(report.peakQueuedEvents));
    // A camera that could not keep its own pace shows that the machine is
    // too busy for this rate, not whether the recorder keeps up with it:
    // nothing is claimed then (ORVANE_RECORDING_TEST_RATE sets a lower rate).
    if (deliverySeconds > 1.05 * double(kRuns) * double(kRunUs) * 1e-6) {
        GTEST_SKIP() << "the scripted camera delivered " << double(total) / deliverySeconds / 1e6
                     << " M events/s, not " << rate / 1e6 << ": the machine is too busy for this rate";
    }
    EXPECT_EQ(report.eventsDelivered, total);
    EXPECT_EQ(report.eventsDropped, 0u);
    EXPECT_EQ(report.eventsWritten, total);
    EXPECT_TRUE(report.complete);
    EXPECT_GT(report.peakQueuedEvents, 0u);
    EXPECT_LE(report.peakQueuedEvents, report.queueLimitEvents);

    // The file, read back slice by slice, holds every run in order.
    auto reader = orvane::DvsFileReader::createFileReader(path);
    ASSERT_NE(reader, nullptr);
    reader->loadFile();
    EXPECT_EQ(reader->getEventCount(), total);
    uint64_t index = 0;
    uint64_t mismatches = 0;
    while (auto slice = reader->readNextSlice(kPeriodUs)) {
        for (const Event2D& e : *slice) {
            const bool same = sameEvent(e, expectedEvent(period, index));
            if (!same && mismatches++ == 0) ADD_FAILURE() << "event " << index << " differs: " << show(e);
            ++index;
        }
    }
    EXPECT_EQ(index, total);
    EXPECT_EQ(mismatches, 0u);
    camera.reset();
    vc::reset();
}

}  // namespace
