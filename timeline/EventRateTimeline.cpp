#include "timeline/EventRateTimeline.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "formats/openRecording.h"
#include "orvane/driver.h"
#include "platform/driverPath.h"
#include "platform/lowerThreadPriority.h"
#include "render/timeOrigin.h"
#include "timeline/countEventRate.h"

// One delivery of a pass: the bins' time range (the first one), or counts of
// the bins from `first` on.
struct EventRateTimeline::Delivery {
    bool begins = false;
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t origin = 0;
    size_t first = 0;
    std::vector<uint64_t> counts;
};

// What the pass thread reads is set before the thread starts, except the
// cancel flag. Deliveries go through the queue under the pass's own lock;
// the queued call that follows each one carries only the generation.
struct EventRateTimeline::Pass {
    std::string path;
    orvane::formats::OpenOptions options;
    quint64 generation = 0;
    std::chrono::milliseconds deliveryInterval{0};
    std::atomic<bool> cancel{false};
    PassHookForTests hook;
    std::atomic<bool> ended{false};  // set by the pass as it returns

    std::mutex mutex;
    std::deque<Delivery> deliveries;  // guarded by mutex
};

EventRateTimeline::EventRateTimeline(QObject* parent) : QObject(parent) {}

EventRateTimeline::~EventRateTimeline()
{
    stop();
}

void EventRateTimeline::start(const QString& path, const orvane::formats::OpenOptions& options)
{
    cancel();
    running = std::make_shared<Pass>();
    running->path = driverPath(path);
    running->options = options;
    running->generation = passGeneration;
    running->deliveryInterval = deliveryInterval;
    running->hook = passHook;
    thread = std::thread(&EventRateTimeline::runPass, this, running);
}

bool EventRateTimeline::isCounting() const
{
    return running && !running->ended;
}

void EventRateTimeline::cancel()
{
    stop();
    const bool hadBins = !current.isEmpty();
    current = EventRateBins();
    if (hadBins) emit binsChanged();
}

void EventRateTimeline::stop()
{
    if (running) running->cancel = true;
    if (thread.joinable()) thread.join();
    running.reset();
    // Calls already queued by the pass carry the old generation.
    ++passGeneration;
}

void EventRateTimeline::runPass(EventRateTimeline* owner, std::shared_ptr<Pass> pass)
{
    struct EndsThePass {
        Pass& pass;
        ~EndsThePass() { pass.ended = true; }
    } endsThePass{*pass};
    lowerThreadPriority();
    auto reader = orvane::formats::openRecording(pass->path, pass->options).reader;
    if (!reader || pass->cancel) return;
    uint64_t start = 0;
    uint64_t end = 0;
    reader->getStartTimestamp(start);
    reader->getEndTimestamp(end);
    if (reader->getEventCount() == 0 || pass->cancel) return;

    const auto post = [&](Delivery delivery) {
        {
            std::lock_guard<std::mutex> lock(pass->mutex);
            pass->deliveries.push_back(std::move(delivery));
        }
        QMetaObject::invokeMethod(owner, "takeDelivery", Qt::QueuedConnection,
                                  Q_ARG(quint64, pass->generation));
        if (pass->hook) pass->hook(pass->cancel);
    };
    Delivery first;
    first.begins = true;
    first.start = start;
    first.end = end;
    first.origin = render::timeOrigin(*reader);
    post(std::move(first));

    EventRateBins bins(start, end, kBinCount);
    size_t delivered = 0;
    auto lastDelivery = std::chrono::steady_clock::now();
    const auto deliver = [&](size_t filled) {
        Delivery delivery;
        delivery.first = delivered;
        for (size_t i = delivered; i < filled; ++i) delivery.counts.push_back(bins.count(i));
        post(std::move(delivery));
        delivered = filled;
        lastDelivery = std::chrono::steady_clock::now();
    };
    const bool complete = countEventRate(*reader, bins, pass->cancel, [&](size_t filled) {
        if (std::chrono::steady_clock::now() - lastDelivery >= pass->deliveryInterval) deliver(filled);
    });
    if (complete && delivered < bins.binCount()) deliver(bins.binCount());
}

void EventRateTimeline::takeDelivery(quint64 generation)
{
    // A call queued by a pass cancelled since finds another generation (and
    // that pass's deliveries gone with it).
    if (generation != passGeneration || !running) return;
    Delivery delivery;
    {
        std::lock_guard<std::mutex> lock(running->mutex);
        if (running->deliveries.empty()) return;
        delivery = std::move(running->deliveries.front());
        running->deliveries.pop_front();
    }
    if (delivery.begins) {
        current = EventRateBins(delivery.start, delivery.end, kBinCount);
        current.setTimeOrigin(delivery.origin);
        emit binsChanged();
        return;
    }
    if (current.isEmpty()) return;
    for (size_t i = 0; i < delivery.counts.size(); ++i) current.add(delivery.first + i, delivery.counts[i]);
    current.setFilled(delivery.first + delivery.counts.size());
    emit binsChanged();
    if (current.isComplete()) emit finished();
}
