/*
 * Records events to an EVT3 raw file on a writer thread, so push() callers only copy events into a
 * queue. The cap maxQueuedEvents counts both queued runs and the batch being written, and a push
 * that would exceed it is dropped whole. writerMain swaps out the whole queue, writes it run by
 * run, then lowers the count and recycles the emptied vectors. finish() sets finishing and joins;
 * the thread drains the queue, closes the file and fills report. An optional WriterGate can pause
 * writing between runs.
 */
#include "recorder.h"

#include <algorithm>
#include <cstdio>

namespace orvane::detail {

void WriterGate::hold(bool held_)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        held = held_;
    }
    released.notify_all();
}

void WriterGate::waitWhileHeld()
{
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return !held; });
}

Recorder::Recorder(std::string path_, Options options_) : path(std::move(path_)), options(std::move(options_))
{
}

std::unique_ptr<Recorder> Recorder::start(const std::string& path, const CameraDescription& camera,
                                          Options options)
{
    std::unique_ptr<Recorder> r(new Recorder(path, std::move(options)));
    // A camera reporting zero size is recorded as 1280x720, and its serial goes into the header.
    const uint16_t width = camera.width ? camera.width : 1280;
    const uint16_t height = camera.height ? camera.height : 720;
    if (!r->writer.open(path, RawEncoding::Evt3, width, height, {{"serial_number", camera.serial}})) {
        std::fprintf(stderr, "OrvaneDriver: cannot record to \"%s\": %s\n", path.c_str(),
                     r->writer.error().c_str());
        return nullptr;
    }
    // The thread starts only after open succeeds, so writerMain always has an open writer.
    r->thread = std::thread(&Recorder::writerMain, r.get());
    return r;
}

Recorder::~Recorder()
{
    finish();
}

virtual_camera::RecordingReport Recorder::finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
    }
    wake.notify_all();
    // A second call, as from the destructor after an explicit finish(), skips the join and returns
    // the same report.
    if (thread.joinable()) thread.join();
    return report;
}

void Recorder::push(const Event2D* first, const Event2D* last)
{
    if (first == last) return;
    const size_t n = size_t(last - first);
    std::vector<Event2D> run;
    {
        std::lock_guard<std::mutex> lock(mutex);
        pushedEvents += n;
        // pushedEvents counts dropped events too; the warning is printed only on the first drop.
        if (queuedEvents + n > options.maxQueuedEvents) {
            if (droppedEvents == 0)
                std::fprintf(stderr, "OrvaneDriver: recording to \"%s\" falls behind; events are dropped\n",
                             path.c_str());
            droppedEvents += n;
            return;
        }
        // Counted from now on, so that the bound holds while the copy is made.
        queuedEvents += n;
        peakQueuedEvents = std::max(peakQueuedEvents, queuedEvents);
        // Reusing a spare vector keeps its capacity and avoids a fresh allocation.
        if (!spare.empty()) {
            run = std::move(spare.back());
            spare.pop_back();
        }
    }
    // The copy is made without the lock: the writer thread never waits for it.
    run.assign(first, last);
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(run));
    wake.notify_one();
}

void Recorder::writerMain()
{
    std::deque<std::vector<Event2D>> batch;
    size_t written = 0;  // events of `batch`, written
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The count drops only after the batch is written, so the cap also covers events being
            // written.
            queuedEvents -= written;
            for (auto& run : batch) {
                run.clear();
                // At most 16 emptied vectors are kept for reuse.
                if (spare.size() < 16) spare.push_back(std::move(run));
            }
            batch.clear();
            wake.wait(lock, [&] { return finishing || !queue.empty(); });
            // When finishing, a non-empty queue is still written before the loop ends.
            if (queue.empty()) break;  // finishing and everything written
            batch.swap(queue);
        }
        // Encoded run after run into the writer's buffer, which goes to the
        // file in large blocks.
        written = 0;
        for (const auto& run : batch) {
            // The gate is checked before each run, so a hold takes effect between runs.
            if (options.gate) options.gate->waitWhileHeld();
            writer.write(run);
            written += run.size();
        }
    }
    const bool complete = writer.close();
    if (!complete)
        std::fprintf(stderr, "OrvaneDriver: recording to \"%s\" is incomplete: %s\n", path.c_str(),
                     writer.error().c_str());
    std::lock_guard<std::mutex> lock(mutex);
    if (droppedEvents)
        std::fprintf(stderr, "OrvaneDriver: %llu of %llu events were not recorded to \"%s\"\n",
                     static_cast<unsigned long long>(droppedEvents),
                     static_cast<unsigned long long>(pushedEvents), path.c_str());
    report.eventsDelivered = pushedEvents;
    report.eventsWritten = writer.eventsWritten();
    report.eventsDropped = droppedEvents;
    report.peakQueuedEvents = peakQueuedEvents;
    report.queueLimitEvents = options.maxQueuedEvents;
    // Any drop marks the recording incomplete even when the file itself was written fully.
    report.complete = complete && droppedEvents == 0;
}

}  // namespace orvane::detail
