#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "filters/FilterChain.h"
#include "filters/HotPixelLearner.h"
#include "orvane/driver.h"

// The filter chain of one source (playback or the live camera) on the thread
// its events come from, with its settings handed over from the GUI thread.
//
// setSettings(), setSensorSize() and restart() may be called on any thread:
// what they ask for is kept under a lock of its own and taken over by the
// events' thread at its next run. filter() runs on the events' thread only
// (or under a lock that orders its calls). The chain forgets the pixels'
// history when asked to restart, when its settings or the sensor's size
// change, and when a run starts before the last event it filtered (a seek
// back, or frames whose windows overlap). Long runs are filtered on two
// threads where the machine has two cores (the chain's own threads, done
// when filter() returns), with the same result as on one.
class SourceFilters {
public:
    void setSettings(const filters::FilterSettings& settings);
    void setSensorSize(int width, int height);
    // The next run starts without history (another recording, a seek).
    void restart();
    bool anyOn() const { return on.load(); }

    // The run to draw: [first, last) itself while no filter is on, otherwise
    // the events passed, in a buffer reused from run to run (valid until the
    // next call).
    struct Run {
        const orvane::Event2D* first;
        const orvane::Event2D* last;
    };
    Run filter(const orvane::Event2D* first, const orvane::Event2D* last);

    // Learns a hot-pixel mask from the events of the next spanUs
    // microseconds (by their times), before the filters; takeLearnedMask()
    // then hands it over once (any thread), and returns null until then.
    void learnHotPixels(uint64_t spanUs);
    std::unique_ptr<filters::HotPixelMask> takeLearnedMask();

    // Events into and out of the chain since the start, counted while any
    // filter is on (any thread).
    uint64_t eventsIn() const { return in.load(std::memory_order_relaxed); }
    uint64_t eventsOut() const { return out.load(std::memory_order_relaxed); }

private:
    std::mutex pendingMutex;
    filters::FilterSettings pending;                 // guarded by pendingMutex
    int pendingWidth = 1280;                         // guarded
    int pendingHeight = 720;                         // guarded
    bool changed = false;                            // guarded: pending differs from what the chain has
    bool restartAsked = false;                       // guarded
    uint64_t learnSpanAsked = 0;                     // guarded: 0, or a learning to start
    std::unique_ptr<filters::HotPixelMask> learned;  // guarded
    std::atomic<bool> on{false};

    // The events' thread only.
    filters::FilterChain chain;
    std::vector<orvane::Event2D> passed;
    uint64_t lastTime = 0;
    bool anyFiltered = false;
    std::unique_ptr<filters::HotPixelLearner> learner;
    uint64_t learnSpan = 0;
    uint64_t learnFrom = 0;
    bool learnStarted = false;

    std::atomic<uint64_t> in{0};
    std::atomic<uint64_t> out{0};
};
