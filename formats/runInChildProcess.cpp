#include "formats/runInChildProcess.h"

#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define ORVANE_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(ORVANE_SANITIZED)
#define ORVANE_SANITIZED 1
#endif
#ifdef ORVANE_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace orvane::formats {

#ifndef _WIN32
namespace {

// Sets up the child: quiet, and ended by its faults as the system ends a process.
void becomeQuietChild()
{
    const int devNull = open("/dev/null", O_RDWR);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        if (devNull > STDERR_FILENO) close(devNull);
    }
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(sig, &action, nullptr);
    }
#ifdef ORVANE_SANITIZED
    __sanitizer_set_death_callback(nullptr);
#endif
}

// Writes all of [data, data + size) to fd.
bool writeAll(int fd, const char* data, size_t size)
{
    while (size) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

[[noreturn]] void runChild(int out, const std::function<std::string()>& work)
{
    becomeQuietChild();
    std::string result = work();
    if (result.size() > kChildOutputMax) result.resize(kChildOutputMax);
    _exit(writeAll(out, result.data(), result.size()) ? 0 : 3);
}

#ifdef __linux__
// Whether a child blocked in futex() has stayed there without running since
// the last look: a process of one thread waiting on a lock waits for good,
// no thread of its can release it. The lock was held by another thread of
// the program at the fork (the sanitizers' allocators of GCC 12 and LLVM 14
// do not take theirs around fork(), as glibc's malloc does).
class StallWatch {
public:
    explicit StallWatch(pid_t pid_) : pid(pid_) {}

    bool stalled()
    {
        const bool inFutex = blockedInFutex();
        const std::string ran = runTime();
        const bool same = inFutex && wasInFutex && !ran.empty() && ran == lastRan;
        wasInFutex = inFutex;
        lastRan = ran;
        return same;
    }

private:
    std::string procFile(const char* name) const
    {
        const std::string path = "/proc/" + std::to_string(pid) + "/" + name;
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return {};
        char text[128];
        const ssize_t n = read(fd, text, sizeof text - 1);
        close(fd);
        return n > 0 ? std::string(text, size_t(n)) : std::string();
    }
    bool blockedInFutex() const
    {
        const std::string call = procFile("syscall");  // "running", or the call's number and arguments
        return !call.empty() && std::isdigit(static_cast<unsigned char>(call[0])) &&
               std::strtol(call.c_str(), nullptr, 10) == SYS_futex;
    }
    std::string runTime() const
    {
        const std::string stat = procFile("schedstat");  // time on a processor first
        return stat.substr(0, stat.find(' '));
    }

    pid_t pid;
    bool wasInFutex = false;
    std::string lastRan;
};
#endif

enum class Wait { Ended, Stalled, TimedOut, Failed };

// Kills the child and reaps it.
void endChild(pid_t pid, int& status)
{
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// Waits for the child's end, looking at it every 50 ms meanwhile: a child
// past the deadline is killed, and on Linux one that waits on a lock it
// inherited held is given up.
Wait waitForChild(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status, int& error)
{
    using Clock = std::chrono::steady_clock;
#ifdef __linux__
    const int pidFd = int(syscall(SYS_pidfd_open, pid, 0));
    if (pidFd >= 0) {
        StallWatch watch(pid);
        for (;;) {
            pollfd ready{pidFd, POLLIN, 0};
            const int n = poll(&ready, 1, 50);
            if (n < 0 && errno != EINTR) break;
            if (n > 0) break;  // ended
            const bool late = Clock::now() >= deadline;
            if (late || (n == 0 && watch.stalled())) {
                close(pidFd);
                endChild(pid, status);
                return late ? Wait::TimedOut : Wait::Stalled;
            }
        }
        close(pidFd);
    }
#endif
    // Without a process descriptor: asked every 50 ms.
    for (;;) {
        const pid_t waited = waitpid(pid, &status, WNOHANG);
        if (waited == pid) return Wait::Ended;
        if (waited < 0 && errno != EINTR) {
            error = errno;
            return Wait::Failed;
        }
        if (Clock::now() >= deadline) {
            endChild(pid, status);
            return Wait::TimedOut;
        }
        usleep(50000);
    }
}

// One child: false when it stalled on an inherited lock (and was ended).
bool runOnce(std::recursive_mutex& held, const std::function<std::string()>& work,
             std::chrono::milliseconds limit, ChildOutcome& outcome)
{
    // Closed on exec: a program another thread starts meanwhile does not keep it open.
    int fds[2];
#ifdef __linux__
    const bool piped = pipe2(fds, O_CLOEXEC) == 0;
#else
    const bool piped = pipe(fds) == 0;
    if (piped)
        for (int fd : fds) fcntl(fd, F_SETFD, FD_CLOEXEC);
#endif
    if (!piped) {
        outcome.failure = std::string("cannot make a pipe: ") + std::strerror(errno);
        return true;
    }
    std::unique_lock<std::recursive_mutex> lock(held);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        runChild(fds[1], work);
    }
    const int forkError = errno;
    lock.unlock();
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        outcome.failure = std::string("cannot start a process: ") + std::strerror(forkError);
        return true;
    }
    outcome.started = true;
    const auto now = std::chrono::steady_clock::now();
    const auto deadline = limit >= std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::time_point::max() - now)
                              ? std::chrono::steady_clock::time_point::max()
                              : now + limit;

    // The output fits in the pipe, so the child never waits for this side:
    // wait for its end first, then take what it wrote without blocking (a
    // child forked meanwhile by another thread may hold the pipe open).
    int status = 0, waitError = 0;
    const Wait waited = waitForChild(pid, deadline, status, waitError);
    if (waited == Wait::Stalled) {
        close(fds[0]);
        return false;
    }
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    char buffer[kChildOutputMax];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        outcome.output.append(buffer, size_t(n));
        if (outcome.output.size() >= kChildOutputMax) break;
    }
    close(fds[0]);

    if (waited == Wait::TimedOut) {
        outcome.timedOut = true;
        outcome.failure =
            "the process was still running after " + std::to_string(limit.count()) + " ms and was ended";
    } else if (waited == Wait::Failed)
        outcome.failure = std::string("cannot learn how the process ended: ") + std::strerror(waitError);
    else if (WIFSIGNALED(status))
        outcome.failure = "the process ended on signal " + std::to_string(WTERMSIG(status)) + " (" +
                          strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        outcome.failure = "the process ended with status " + std::to_string(WEXITSTATUS(status));
    else
        outcome.finished = true;
    if (!outcome.finished) outcome.output.clear();
    return true;
}

}  // namespace

ChildOutcome runInChildProcess(std::recursive_mutex& held, const std::function<std::string()>& work,
                               std::chrono::milliseconds limit)
{
    // A child that stalled on a lock held at its fork is started again: the
    // other thread has let go of that lock since.
    constexpr int kAttempts = 4;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        ChildOutcome outcome;
        if (runOnce(held, work, limit, outcome)) return outcome;
    }
    ChildOutcome outcome;
    outcome.started = true;
    outcome.failure = "the process waited for good on a lock held when it was started, " +
                      std::to_string(kAttempts) + " times";
    return outcome;
}

#else

// No fork() on Windows: callers read in-process there (see Hdf5Reader).
ChildOutcome runInChildProcess(std::recursive_mutex&, const std::function<std::string()>&,
                               std::chrono::milliseconds)
{
    ChildOutcome outcome;
    outcome.failure = "child processes are not used on this system";
    return outcome;
}

#endif

}  // namespace orvane::formats
