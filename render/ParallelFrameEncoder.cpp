/*
 * Runs each pushed frame's compression as its own std::async task and queues the futures in push
 * order. deliverOldest() waits on the front future and passes its bytes to the deliver callback,
 * so frames are handed on in the order they came, whatever order their tasks finish in. The first
 * failure is kept in errorText; after it, push() and flush() return false.
 */
#include "render/ParallelFrameEncoder.h"

#include <exception>
#include <thread>
#include <utility>

namespace render {

ParallelFrameEncoder::ParallelFrameEncoder(Encode encode_, Deliver deliver_, unsigned inFlight_)
    : encode(std::move(encode_)), deliver(std::move(deliver_)), inFlight(inFlight_ > 0 ? inFlight_ : 1)
{
}

ParallelFrameEncoder::~ParallelFrameEncoder()
{
    drop();
}

unsigned ParallelFrameEncoder::defaultInFlight()
{
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 2 ? processors : 2;
}

bool ParallelFrameEncoder::push(const cv::Mat& frame)
{
    if (!errorText.empty()) return false;
    while (pending.size() >= inFlight)
        if (!deliverOldest()) return false;
    try {
        // The clone gives the task its own pixels, so the caller may overwrite `frame` as soon as
        // push() returns.
        pending.push_back(std::async(std::launch::async, encode, frame.clone()));
    } catch (const std::exception& e) {
        // No thread could be started (or no memory for the copy).
        errorText = std::string("cannot start compressing a frame: ") + e.what();
        return false;
    }
    return true;
}

bool ParallelFrameEncoder::flush()
{
    while (!pending.empty())
        if (!deliverOldest()) return false;
    return errorText.empty();
}

void ParallelFrameEncoder::drop()
{
    for (auto& frame : pending) frame.wait();
    pending.clear();
}

bool ParallelFrameEncoder::deliverOldest()
{
    std::vector<uchar> bytes;
    try {
        bytes = pending.front().get();
    } catch (const std::exception& e) {
        errorText = std::string("compressing a frame failed: ") + e.what();
    }
    // Popped even when get() threw, so a failed frame never stays at the front of the queue.
    pending.pop_front();
    // The second errorText.empty() keeps a reason that deliver wrote itself; only a bare false
    // gets the generic text.
    if (errorText.empty() && !deliver(bytes, errorText) && errorText.empty())
        errorText = "writing a frame failed";
    if (errorText.empty()) return true;
    drop();
    return false;
}

}  // namespace render
