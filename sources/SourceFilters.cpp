/*
 * Carries requests made on any thread over to the events' thread: the setters record them under
 * pendingMutex, and filter() applies them at the start of each run. A requested hot-pixel learning
 * starts first, then changed settings reach the chain, then a restart clears it. The learner sees
 * the raw events before the filters, and it publishes its mask under the same lock.
 */
#include "sources/SourceFilters.h"

#include <algorithm>

void SourceFilters::setSettings(const filters::FilterSettings& settings)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    pending = settings;
    changed = true;
    on = settings.anyOn();
}

void SourceFilters::setSensorSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    pendingWidth = width;
    pendingHeight = height;
    changed = true;
}

void SourceFilters::restart()
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    restartAsked = true;
}

void SourceFilters::learnHotPixels(uint64_t spanUs)
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    // A span of 0 would mean that no learning was asked for, so it is raised to 1.
    learnSpanAsked = std::max<uint64_t>(spanUs, 1);
}

std::unique_ptr<filters::HotPixelMask> SourceFilters::takeLearnedMask()
{
    std::lock_guard<std::mutex> lock(pendingMutex);
    // Moving the mask out leaves learned null, so the mask is handed over once.
    return std::move(learned);
}

SourceFilters::Run SourceFilters::filter(const orvane::Event2D* first, const orvane::Event2D* last)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        // A new request replaces any learning in progress, sized to the sensor size pending at
        // this moment.
        if (learnSpanAsked != 0) {
            learner = std::make_unique<filters::HotPixelLearner>(pendingWidth, pendingHeight);
            learnSpan = learnSpanAsked;
            learnStarted = false;
            learnSpanAsked = 0;
        }
        if (changed) {
            chain.setSensorSize(pendingWidth, pendingHeight);
            chain.setSettings(pending);
            changed = false;
        }
        if (restartAsked) {
            chain.reset();
            // Clearing anyFiltered keeps the next run from being compared against a lastTime from
            // before the restart.
            anyFiltered = false;
            restartAsked = false;
        }
    }
    if (learner && first != last) {
        if (!learnStarted) {
            learnFrom = first->timestamp;
            learnStarted = true;
        }
        // The events of [learnFrom, learnFrom + learnSpan).
        const orvane::Event2D* end = first;
        while (end != last && end->timestamp < learnFrom + learnSpan) ++end;
        learner->add(first, end);
        // An event at or past the span's end proves the span is over; only then is the mask
        // published. Example: learnFrom 1000 and span 500 take the events at 1200 and 1499 and
        // stop at 1500.
        if (end != last) {
            std::lock_guard<std::mutex> lock(pendingMutex);
            learned = std::make_unique<filters::HotPixelMask>(learner->mask());
            learner.reset();
        }
    }
    if (!chain.anyOn()) return {first, last};
    if (first != last) {
        // Example: the last run ended at 5000 and this one starts at 4000, so the chain's history
        // is dropped.
        if (anyFiltered && first->timestamp < lastTime) chain.reset();
        lastTime = (last - 1)->timestamp;
        anyFiltered = true;
    }
    chain.applyCopy(first, last, passed);
    // Counts grow only for runs that reach the chain, that is, while a filter is on.
    in.fetch_add(uint64_t(last - first), std::memory_order_relaxed);
    out.fetch_add(passed.size(), std::memory_order_relaxed);
    return {passed.data(), passed.data() + passed.size()};
}
