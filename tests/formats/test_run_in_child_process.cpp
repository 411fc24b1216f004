// runInChildProcess: what the work returns comes back; a child that crashes,
// aborts or exits with a status is a failure of the child only; the child
// never flushes the program's stdio nor writes to its stderr; the mutex held
// over the fork is free again afterwards; a child stuck on a lock another
// thread held at the fork is ended instead of awaited for ever.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <sstream>
#include <thread>

#include "formats/runInChildProcess.h"

using orvane::formats::ChildOutcome;
using orvane::formats::kChildOutputMax;
using orvane::formats::runInChildProcess;

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The process id in the name keeps test processes running at once from sharing a file.
std::string scratchFile(const char* name)
{
    return (std::filesystem::temp_directory_path() /
            (std::string("orvane-child-") + std::to_string(getpid()) + "-" + name))
        .string();
}

struct OutputCase {
    const char* name;
    std::string returned;
    std::string handedBack;
};

class ChildOutput : public testing::TestWithParam<OutputCase> {};

TEST_P(ChildOutput, ComesBackAsTheWorkReturnedIt)
{
    // A fresh mutex for each call; runInChildProcess holds it over the fork.
    std::recursive_mutex held;
    const std::string returned = GetParam().returned;
    const ChildOutcome outcome = runInChildProcess(held, [&] { return returned; });
    EXPECT_TRUE(outcome.started);
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(outcome.output, GetParam().handedBack);
}

// The NUL and 0xff bytes show the output is handed back byte for byte; three times kChildOutputMax
// comes back cut to exactly kChildOutputMax.
INSTANTIATE_TEST_SUITE_P(Sizes, ChildOutput,
                         testing::Values(OutputCase{"Empty", "", ""},
                                         OutputCase{"Bytes", std::string("a\0b\xff", 4),
                                                    std::string("a\0b\xff", 4)},
                                         OutputCase{"AsMuchAsAllowed", std::string(kChildOutputMax, 'x'),
                                                    std::string(kChildOutputMax, 'x')},
                                         OutputCase{"MoreIsCut", std::string(3 * kChildOutputMax, 'y'),
                                                    std::string(kChildOutputMax, 'y')}),
                         [](const testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

struct FailureCase {
    const char* name;
    void (*work)();
    const char* said;  // in the failure
};

class ChildFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(ChildFailure, IsTheChildsOnly)
{
    std::recursive_mutex held;
    const ChildOutcome outcome = runInChildProcess(held, [] {
        // GetParam is called in the child: the work that ends it runs there, never in the test
        // process.
        GetParam().work();
        return std::string("not reached");
    });
    EXPECT_TRUE(outcome.started);
    // An ended child counts as started but not finished, and its output stays empty.
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.output, "");
    EXPECT_NE(outcome.failure.find(GetParam().said), std::string::npos) << outcome.failure;
}

// The failure names the signal by number: 8, 11 and 6 are SIGFPE, SIGSEGV and SIGABRT on Linux;
// _exit skips all cleanup and reports status 5.
INSTANTIATE_TEST_SUITE_P(Endings, ChildFailure,
                         testing::Values(FailureCase{"DivisionSignal", [] { std::raise(SIGFPE); },
                                                     "signal 8"},
                                         FailureCase{"BadAddress", [] { std::raise(SIGSEGV); }, "signal 11"},
                                         FailureCase{"Abort", [] { std::abort(); }, "signal 6"},
                                         FailureCase{"ExitStatus", [] { _exit(5); }, "status 5"}),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST(ChildProcess, NeverFlushesTheProgramsBufferedOutput)
{
    const std::string path = scratchFile("stdio");
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(f);
    // Full buffering of 4096 bytes keeps the four bytes of once out of the file until fclose.
    ASSERT_EQ(std::setvbuf(f, nullptr, _IOFBF, 4096), 0);
    std::fputs("once", f);  // still in the buffer at the fork
    std::recursive_mutex held;
    const ChildOutcome outcome = runInChildProcess(held, [] { return std::string("done"); });
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    std::fclose(f);
    // A child that flushed its copy of the buffer would leave onceonce in the file.
    EXPECT_EQ(readFile(path), "once");
    std::filesystem::remove(path);
}

TEST(ChildProcess, WritesNothingToTheProgramsErrorOutput)
{
    const std::string path = scratchFile("stderr");
    // Flushed first so the program's own pending error output does not land in the capture file.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ASSERT_GE(saved, 0);
    std::FILE* capture = std::fopen(path.c_str(), "w");
    ASSERT_TRUE(capture);
    // From here until the restore, anything written to descriptor 2 by this process or a forked
    // child would land in the file.
    dup2(fileno(capture), STDERR_FILENO);
    std::recursive_mutex held;
    const ChildOutcome outcome = runInChildProcess(held, [] {
        // The child writes straight to descriptor 2 and then aborts; an empty file shows neither
        // reached the program's error output.
        const char said[] = "noise from the child\n";
        (void)!write(STDERR_FILENO, said, sizeof said - 1);
        std::abort();
        return std::string();
    });
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(capture);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(readFile(path), "");
    std::filesystem::remove(path);
}

TEST(ChildProcess, LeavesTheHeldMutexFreeForOtherThreads)
{
    std::recursive_mutex held;
    bool lockedInChild = false;
    const ChildOutcome outcome = runInChildProcess(held, [&] {
        // The child's copy stays locked by the thread that forked it.
        lockedInChild = true;
        return std::string(held.try_lock() ? "free" : "held");
    });
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    // held shows the mutex was locked when the fork happened.
    EXPECT_EQ(outcome.output, "held");
    EXPECT_FALSE(lockedInChild);  // the child's memory is its own
    bool tookIt = false;
    // Another thread can lock it only if the parent's side released it after the fork.
    std::thread other([&] {
        tookIt = held.try_lock();
        if (tookIt) held.unlock();
    });
    other.join();
    EXPECT_TRUE(tookIt);
}

TEST(ChildProcess, ThatWaitsOnALockHeldAtTheForkIsEndedNotAwaited)
{
    // Another thread holds the lock over every fork: each child waits on it for good.
    std::mutex other;
    std::promise<void> holding, release;
    // The holder takes the lock, signals, and keeps it until release, so the fork below happens
    // while it is held.
    std::thread holder([&] {
        std::lock_guard<std::mutex> lock(other);
        holding.set_value();
        release.get_future().wait();
    });
    holding.get_future().wait();
    std::recursive_mutex held;
    // No time limit is passed; the stuck child is still ended rather than waited on.
    const ChildOutcome outcome = runInChildProcess(held, [&] {
        std::lock_guard<std::mutex> lock(other);
        return std::string("took it");
    });
    // Released only after the call returns, so the child could never have got the lock.
    release.set_value();
    holder.join();
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.finished);
    EXPECT_EQ(outcome.output, "");
    EXPECT_NE(outcome.failure.find("lock held when it was started"), std::string::npos) << outcome.failure;

    // Once it is free, the work is done.
    const ChildOutcome after = runInChildProcess(held, [&] {
        std::lock_guard<std::mutex> lock(other);
        return std::string("took it");
    });
    EXPECT_TRUE(after.finished) << after.failure;
    EXPECT_EQ(after.output, "took it");
}

// Work that never ends, asleep or busy: the child is killed once past the
// time limit (and reaped: no process of that id is left), the outcome says
// so; work that ends in time is not affected by a limit.
struct EndlessCase {
    const char* name;
    void (*work)();
};

class ChildTimeLimit : public testing::TestWithParam<EndlessCase> {};

TEST_P(ChildTimeLimit, EndsAChildThatRunsPastIt)
{
    // Named after the case so the two cases write different files.
    const std::string pidFile = scratchFile(GetParam().name);
    std::recursive_mutex held;
    const auto work = GetParam().work;
    const ChildOutcome outcome = runInChildProcess(
        held,
        [&] {
            // The child records its own id before the endless work, so the parent can look for it
            // afterwards.
            std::ofstream(pidFile) << getpid();
            work();
            return std::string("never");
        },
        std::chrono::milliseconds(300));
    EXPECT_TRUE(outcome.started);
    EXPECT_FALSE(outcome.finished);
    EXPECT_TRUE(outcome.timedOut);
    EXPECT_EQ(outcome.output, "");
    // The failure text carries the limit as given, 300 ms.
    EXPECT_EQ(outcome.failure, "the process was still running after 300 ms and was ended");
    const pid_t child = pid_t(std::atol(readFile(pidFile).c_str()));
    std::remove(pidFile.c_str());
    ASSERT_GT(child, 0);
    // kill with signal 0 only checks for the process: ESRCH means none with that id is left, not
    // even an unreaped zombie, since a zombie still answers.
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(Works, ChildTimeLimit,
                         testing::Values(EndlessCase{"Asleep",
                                                     [] {
                                                         // Sleeps waiting for signals, using no CPU.
                                                         for (;;) pause();
                                                     }},
                                         EndlessCase{"Busy",
                                                     [] {
                                                         // The volatile counter gives the loop a side effect,
                                                         // so it stays a busy loop that never ends.
                                                         for (volatile unsigned long i = 0;; i = i + 1) {
                                                         }
                                                     }}),
                         [](const testing::TestParamInfo<EndlessCase>& info) { return info.param.name; });

TEST(ChildProcess, WorkThatEndsInTimeIsNotCutShort)
{
    std::recursive_mutex held;
    // A long limit on quick work: the outcome is the plain finished one, with timedOut false.
    const ChildOutcome outcome = runInChildProcess(
        held, [] { return std::string("done"); }, std::chrono::seconds(120));
    EXPECT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_FALSE(outcome.timedOut);
    EXPECT_EQ(outcome.output, "done");
}

}  // namespace
