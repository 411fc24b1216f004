#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "formats/openRecording.h"
#include "timeline/EventRateBins.h"

// The event-rate timeline of the open recording, counted on a thread of its
// own with a second reader over the same file, at low priority so that
// playback keeps its pace.
//
// Counted bins reach the GUI thread as queued calls a few times a second, so
// the bins fill from the start of the recording on (binsChanged after each
// delivery, finished once all are counted). Each pass has a generation
// number: a delivery from a pass that was cancelled since is dropped, so a
// newly opened recording never shows the bins of the one before.
class EventRateTimeline : public QObject {
    Q_OBJECT

public:
    // Bins of a pass; the strip draws one bar per pixel column from them.
    static constexpr size_t kBinCount = 4096;

    explicit EventRateTimeline(QObject* parent = nullptr);
    ~EventRateTimeline() override;  // stops a running pass

    EventRateTimeline(const EventRateTimeline&) = delete;
    EventRateTimeline& operator=(const EventRateTimeline&) = delete;

    // Cancels a running pass and starts one over the recording at that path,
    // opened with options (an AEDAT 4 event stream, say).
    void start(const QString& path, const orvane::formats::OpenOptions& options = {});
    // Stops and joins a running pass and drops its bins.
    void cancel();
    // Least time between two deliveries of a pass started after this call;
    // zero delivers every bin as soon as it is counted.
    void setDeliveryInterval(std::chrono::milliseconds interval) { deliveryInterval = interval; }

    // For tests only: called on the pass thread after each delivery is
    // queued, with the pass's cancel flag, so that a test can hold a pass at
    // a known point (until it is cancelled, say). Applies to passes started
    // after this call; none by default.
    using PassHookForTests = std::function<void(const std::atomic<bool>& cancelled)>;
    void setPassHookForTests(PassHookForTests hook) { passHook = std::move(hook); }

    // Whether the last pass started still runs on its thread: it ends by
    // itself once all bins are counted or the file turns out unreadable.
    bool isCounting() const;
    const EventRateBins& bins() const { return current; }
    bool isFinished() const { return current.isComplete(); }
    // Counts passes started; tags what each pass delivers.
    quint64 generation() const { return passGeneration; }

Q_SIGNALS:
    void binsChanged();
    void finished();

private Q_SLOTS:
    // Queued by the pass after each delivery: applies the oldest one.
    void takeDelivery(quint64 generation);

private:
    struct Delivery;
    struct Pass;
    static void runPass(EventRateTimeline* owner, std::shared_ptr<Pass> pass);
    // Stops and joins a running pass; its deliveries are dropped.
    void stop();

    EventRateBins current;
    quint64 passGeneration = 0;
    std::chrono::milliseconds deliveryInterval{50};
    PassHookForTests passHook;
    std::shared_ptr<Pass> running;
    std::thread thread;
};
