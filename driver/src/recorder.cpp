#include "recorder.h"

#include <cstdio>

namespace orvane::detail {

Recorder::Recorder(std::string path_) : path(std::move(path_)) {}

std::unique_ptr<Recorder> Recorder::start(const std::string& path, const CameraDescription& camera)
{
    std::unique_ptr<Recorder> r(new Recorder(path));
    const uint16_t width = camera.width ? camera.width : 1280;
    const uint16_t height = camera.height ? camera.height : 720;
    if (!r->writer.open(path, RawEncoding::Evt3, width, height, {{"serial_number", camera.serial}})) {
        std::fprintf(stderr, "OrvaneDriver: cannot record to \"%s\": %s\n", path.c_str(),
                     r->writer.error().c_str());
        return nullptr;
    }
    r->thread = std::thread(&Recorder::writerMain, r.get());
    return r;
}

Recorder::~Recorder()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finishing = true;
    }
    wake.notify_all();
    if (thread.joinable()) thread.join();
}

void Recorder::push(const Event2D* first, const Event2D* last)
{
    if (first == last) return;
    std::lock_guard<std::mutex> lock(mutex);
    const size_t n = size_t(last - first);
    if (queuedEvents + n > kMaxQueuedEvents) {
        if (droppedEvents == 0)
            std::fprintf(stderr, "OrvaneDriver: recording to \"%s\" falls behind; events are dropped\n",
                         path.c_str());
        droppedEvents += n;
        return;
    }
    std::vector<Event2D> run;
    if (!spare.empty()) {
        run = std::move(spare.back());
        spare.pop_back();
    }
    run.assign(first, last);
    queue.push_back(std::move(run));
    queuedEvents += n;
    wake.notify_one();
}

void Recorder::writerMain()
{
    std::deque<std::vector<Event2D>> batch;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            for (auto& run : batch) {
                run.clear();
                if (spare.size() < 16) spare.push_back(std::move(run));
            }
            batch.clear();
            wake.wait(lock, [&] { return finishing || !queue.empty(); });
            if (queue.empty()) break;  // finishing and everything written
            batch.swap(queue);
            queuedEvents = 0;
        }
        for (const auto& run : batch) writer.write(run);
    }
    if (!writer.close())
        std::fprintf(stderr, "OrvaneDriver: recording to \"%s\" is incomplete: %s\n", path.c_str(),
                     writer.error().c_str());
    if (droppedEvents)
        std::fprintf(stderr, "OrvaneDriver: %llu events were not recorded to \"%s\"\n",
                     static_cast<unsigned long long>(droppedEvents), path.c_str());
}

}  // namespace orvane::detail
