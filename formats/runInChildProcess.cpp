#include "formats/runInChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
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

}  // namespace

ChildOutcome runInChildProcess(std::recursive_mutex& held, const std::function<std::string()>& work)
{
    ChildOutcome outcome;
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
        return outcome;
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
        return outcome;
    }
    outcome.started = true;

    // The output fits in the pipe, so the child never waits for this side:
    // wait for its end first, then take what it wrote without blocking (a
    // child forked meanwhile by another thread may hold the pipe open).
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const int waitError = errno;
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

    if (waited < 0)
        outcome.failure = std::string("cannot learn how the process ended: ") + std::strerror(waitError);
    else if (WIFSIGNALED(status))
        outcome.failure = "the process ended on signal " + std::to_string(WTERMSIG(status)) + " (" +
                          strsignal(WTERMSIG(status)) + ")";
    else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        outcome.failure = "the process ended with status " + std::to_string(WEXITSTATUS(status));
    else
        outcome.finished = true;
    if (!outcome.finished) outcome.output.clear();
    return outcome;
}

#else

// No fork() on Windows: callers read in-process there (see Hdf5Reader).
ChildOutcome runInChildProcess(std::recursive_mutex&, const std::function<std::string()>&)
{
    ChildOutcome outcome;
    outcome.failure = "child processes are not used on this system";
    return outcome;
}

#endif

}  // namespace orvane::formats
