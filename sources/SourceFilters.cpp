#include "sources/SourceFilters.h"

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

SourceFilters::Run SourceFilters::filter(const orvane::Event2D* first, const orvane::Event2D* last)
{
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        if (changed) {
            chain.setSensorSize(pendingWidth, pendingHeight);
            chain.setSettings(pending);
            changed = false;
        }
        if (restartAsked) {
            chain.reset();
            anyFiltered = false;
            restartAsked = false;
        }
    }
    if (!chain.anyOn()) return {first, last};
    if (first != last) {
        if (anyFiltered && first->timestamp < lastTime) chain.reset();
        lastTime = (last - 1)->timestamp;
        anyFiltered = true;
    }
    chain.applyCopy(first, last, passed);
    in.fetch_add(uint64_t(last - first), std::memory_order_relaxed);
    out.fetch_add(passed.size(), std::memory_order_relaxed);
    return {passed.data(), passed.data() + passed.size()};
}
