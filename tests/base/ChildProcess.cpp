/*
 * Runs a program as a child through posix_spawn, with its standard output sent through either a
 * pipe or a raw pseudo-terminal. The parent reads that output to end of file, then waits for the
 * child and records its exit code. The child gets the parent's environment, with entries replaced
 * by the caller's extra "NAME=value" strings. If the pipe, terminal or spawn fails, the default
 * ChildResult is returned.
 */
#include "ChildProcess.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

extern char **environ;

namespace {

// Keeps each inherited entry whose name, up to and including '=', no extra entry starts with, then
// appends all extras. For example, inherited PATH=/bin with extra PATH=/x leaves only PATH=/x.
std::vector<std::string> mergedEnvironment(const std::vector<std::string> &extra)
{
    std::vector<std::string> merged;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        const std::string name = text.substr(0, text.find('=') + 1);
        bool overridden = false;
        for (const std::string &e : extra) {
            overridden = overridden || e.compare(0, name.size(), name) == 0;
        }
        if (!overridden) {
            merged.push_back(text);
        }
    }
    merged.insert(merged.end(), extra.begin(), extra.end());
    return merged;
}

// The pointers point into strings, which must outlive the result and must not be modified. The
// trailing nullptr ends the array as spawn expects.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings) {
        result.push_back(s.data());
    }
    result.push_back(nullptr);
    return result;
}

}  // namespace

ChildResult runChild(const std::string &program, const std::vector<std::string> &arguments,
                     ChildOutput output, const std::vector<std::string> &environment)
{
    ChildResult result;

    int readEnd = -1;
    int writeEnd = -1;
    if (output == ChildOutput::Pipe) {
        int fds[2];
        if (pipe(fds) != 0) {
            return result;
        }
        readEnd = fds[0];
        writeEnd = fds[1];
    } else {
        // Raw mode keeps the terminal from rewriting line endings.
        termios settings{};
        cfmakeraw(&settings);
        if (openpty(&readEnd, &writeEnd, nullptr, &settings, nullptr) != 0) {
            return result;
        }
    }
    // Marks the read end close-on-exec so the spawned program does not inherit it.
    fcntl(readEnd, F_SETFD, FD_CLOEXEC);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), arguments.begin(), arguments.end());
    std::vector<std::string> envStrings = mergedEnvironment(environment);
    std::vector<char *> argv = pointers(argStrings);
    std::vector<char *> envp = pointers(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, writeEnd);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own writer here. If it kept one, read would never reach end of
    // file.
    close(writeEnd);
    if (spawned != 0) {
        close(readEnd);
        return result;
    }

    char buffer[65536];
    // Reading continues until end of file. Reads interrupted by a signal are retried, and any
    // other error ends the loop.
    for (;;) {
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // end of file, or EIO once the terminal's last writer is gone
        }
    }
    close(readEnd);

    int status = 0;
    // Retries waitpid after signal interruptions. A child that did not exit normally, for example
    // one killed by a signal, leaves exitCode at its default.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}
