// Runs a piece of work in a forked child process, for calls into a library
// that may crash on hostile input: a crash ends the child, not the program.
// The child gets a copy of the program's memory, runs the work, hands back
// the bytes it returns through a pipe and ends with _exit() (no atexit
// handler, no flush of the program's stdio, no destructor runs in it).
//
// In the child the standard output and error go to /dev/null (a sanitizer's
// report of the library's fault would otherwise be mixed with the program's
// output), crash signals end it as the system would, and a sanitizer's death
// callback (a fuzzer's, which saves its input as a crash) is removed: how
// the child ended says it all.
//
// The fork happens with `held` locked, so no other thread of the program is
// inside what that mutex guards at that moment; in the child the mutex stays
// locked for good (its owner is not there), so the work must not take it.
// A child still running after the time limit (a library looping for ever
// on a hostile file) is killed: the outcome says it ran out of time. A child
// that waits for good on a lock another
// thread held at the fork (one of the C library or of a sanitizer's runtime)
// is ended and started again (Linux: seen through /proc, a few times).
//
// POSIX only; elsewhere nothing is run and the outcome says so.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>

namespace orvane::formats {

// What became of the work.
struct ChildOutcome {
    bool started = false;   // a child process ran (false: none could be made, see failure)
    bool finished = false;  // the work returned and the child exited with status 0
    std::string output;     // what the work returned (at most kChildOutputMax bytes of it)
    std::string failure;    // when not finished: how the child ended, or why none started
    bool timedOut = false;  // the child ran past the time limit and was killed
};

// The most a child hands back: what a pipe takes in one write without waiting for a reader.
constexpr size_t kChildOutputMax = 4096;

// No time limit.
constexpr std::chrono::milliseconds kNoChildTimeLimit = std::chrono::milliseconds::max();

ChildOutcome runInChildProcess(std::recursive_mutex& held, const std::function<std::string()>& work,
                               std::chrono::milliseconds limit = kNoChildTimeLimit);

}  // namespace orvane::formats
