#include "timeline/EventRateTimeline.h"

#include "orvane/driver.h"
#include "timeline/countEventRate.h"
#include "timeline/lowerThreadPriority.h"

// What the pass thread reads: set before the thread starts, except the
// cancel flag.
struct EventRateTimeline::Pass {
    std::string path;
    quint64 generation = 0;
    std::chrono::milliseconds deliveryInterval{0};
    std::atomic<bool> cancel{false};
};

EventRateTimeline::EventRateTimeline(QObject* parent) : QObject(parent) {}

EventRateTimeline::~EventRateTimeline()
{
    cancel();
}

void EventRateTimeline::start(const QString& path)
{
    cancel();
    running = std::make_shared<Pass>();
    running->path = path.toLocal8Bit().toStdString();
    running->generation = passGeneration;
    running->deliveryInterval = deliveryInterval;
    thread = std::thread(&EventRateTimeline::runPass, this, running);
}

void EventRateTimeline::cancel()
{
    if (running) running->cancel = true;
    if (thread.joinable()) thread.join();
    running.reset();
    // Deliveries already queued by the pass carry the old generation.
    ++passGeneration;
    const bool hadBins = !current.isEmpty();
    current = EventRateBins();
    if (hadBins) emit binsChanged();
}

void EventRateTimeline::runPass(EventRateTimeline* owner, std::shared_ptr<Pass> pass)
{
    lowerThreadPriority();
    auto reader = orvane::DvsFileReader::createFileReader(pass->path);
    if (!reader || pass->cancel) return;
    reader->loadFile();
    uint64_t start = 0;
    uint64_t end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    if (reader->getEventCount() == 0 || pass->cancel) return;

    const quint64 generation = pass->generation;
    QMetaObject::invokeMethod(
        owner, [owner, generation, start, end] { owner->begin(generation, start, end); },
        Qt::QueuedConnection);

    EventRateBins bins(start, end, kBinCount);
    size_t delivered = 0;
    auto lastDelivery = std::chrono::steady_clock::now();
    const auto deliver = [&](size_t filled) {
        QVector<quint64> counts;
        counts.reserve(static_cast<qsizetype>(filled - delivered));
        for (size_t i = delivered; i < filled; ++i) counts.append(bins.count(i));
        const size_t first = delivered;
        QMetaObject::invokeMethod(
            owner, [owner, generation, first, counts] { owner->fill(generation, first, counts); },
            Qt::QueuedConnection);
        delivered = filled;
        lastDelivery = std::chrono::steady_clock::now();
    };
    const bool complete = countEventRate(*reader, bins, pass->cancel, [&](size_t filled) {
        if (std::chrono::steady_clock::now() - lastDelivery >= pass->deliveryInterval) deliver(filled);
    });
    if (complete && delivered < bins.binCount()) deliver(bins.binCount());
}

void EventRateTimeline::begin(quint64 generation, quint64 start, quint64 end)
{
    if (generation != passGeneration) return;
    current = EventRateBins(start, end, kBinCount);
    emit binsChanged();
}

void EventRateTimeline::fill(quint64 generation, size_t first, const QVector<quint64>& counts)
{
    if (generation != passGeneration || current.isEmpty()) return;
    for (qsizetype i = 0; i < counts.size(); ++i) current.add(first + static_cast<size_t>(i), counts[i]);
    current.setFilled(first + static_cast<size_t>(counts.size()));
    emit binsChanged();
    if (current.isComplete()) emit finished();
}
