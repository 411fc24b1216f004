// orvane-raw serve and receive: a generated recording served and received
// over TCP and a Unix socket into files of several formats, compared event
// by event; Ctrl+C, a server that is not there and wrong arguments.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "formats/formatsTestSupport.h"
#include "network/Socket.h"

using formats_test::ScratchDir;
using orvane::formats::Aedat4Compression;
using namespace std::chrono_literals;

namespace {

// The same 120 s bound as the stream tests, used by every wait on a child process or a file.
constexpr auto kPatience = 120s;

// exitCode stays -1 unless waitExit reports a normal exit; err is the child's standard error.
struct Result {
    int exitCode = -1;
    std::string err;
};

// Splits on single spaces and drops empty words, so "serve  a" gives {"serve", "a"}; the appended
// space flushes the last word. An argument cannot itself hold a space.
std::vector<std::string> words(const std::string& args)
{
    std::vector<std::string> out;
    std::string w;
    for (char c : args + " ") {
        if (c == ' ') {
            if (!w.empty()) out.push_back(w);
            w.clear();
        } else {
            w += c;
        }
    }
    return out;
}

// Starts orvane-raw with the arguments, its standard error going to errPath.
pid_t spawn(const std::string& args, const std::string& errPath)
{
    // The program path goes in front as argv[0], which execv also runs.
    std::vector<std::string> argv = words(args);
    argv.insert(argv.begin(), ORVANE_RAW_TOOL);
    std::vector<char*> p;
    // p points into the strings of argv, which stay alive until execv; the child has its own copy
    // after fork.
    for (auto& a : argv) p.push_back(a.data());
    p.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // In the child only: standard error, descriptor 2, now writes to errPath.
        dup2(fd, 2);
        execv(p[0], p.data());
        // Reached only if execv failed; _exit leaves the parent's exit handlers and buffered
        // output alone in the child.
        _exit(127);
    }
    return pid;
}

// The exit code, or -1 when it did not end within kPatience (it is then killed) or was killed.
int waitExit(pid_t pid)
{
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    for (;;) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        // Polls every 5 ms; a child ended by a signal gives -1.
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (r < 0) return -1;
        if (std::chrono::steady_clock::now() > deadline) {
            // Kill, then reap, so no zombie is left behind.
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(5ms);
    }
}

// Kills the program if the test leaves before it ended.
class Child {
public:
    Child(const std::string& args, const std::string& errPath)
    {
        std::filesystem::remove(errPath);  // the text waited for is this run's
        pid = spawn(args, errPath);
    }
    // pid is -1 once exitCode() has run, so only a child still running is killed here.
    ~Child()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    int exitCode()
    {
        const int code = waitExit(pid);
        // waitExit has reaped the child or killed and reaped it, so the destructor must not signal
        // this pid again.
        pid = -1;
        return code;
    }
    void signal(int s) { kill(pid, s); }

private:
    pid_t pid = -1;
};

Result run(const std::string& args, const ScratchDir& dir)
{
    // Every run in a directory writes the same file, truncated at each spawn.
    const std::string errPath = dir.path("run-stderr.txt");
    Result r;
    r.exitCode = waitExit(spawn(args, errPath));
    r.err = formats_test::fileBytes(errPath);
    return r;
}

// Waits until the file holds the text (bounded).
bool waitForText(const std::string& path, const std::string& text)
{
    // Reads the whole file every 10 ms until the text shows or the bound passes.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        if (formats_test::fileBytes(path).find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

std::vector<orvane::Event2D> eventsOf(const std::string& path)
{
    orvane::formats::OpenedRecording r = orvane::formats::openRecording(path);
    // A file that cannot be opened records a test failure and gives no events.
    EXPECT_TRUE(r.reader) << path << ": " << r.error;
    return r.reader ? formats_test::readAll(*r.reader) : std::vector<orvane::Event2D>{};
}

// A TCP port nothing listens on now.
uint16_t freePort()
{
    std::string error;
    // The listener closes when s goes out of scope on return, so the port is free but not held.
    orvane::network::Socket s = orvane::network::Socket::listenTcp("127.0.0.1", 0, error);
    return s.localPort();
}

}  // namespace

TEST(NetworkTool, ServedRecordingIsReceivedExactly)
{
    ScratchDir dir;
    // 120000 events give several packets and a stream lasting some time at the served speed.
    const std::vector<orvane::Event2D> events = formats_test::makeEvents(120000, 1000, 640, 480, 5);
    const std::string source = dir.path("source.aedat4");
    formats_test::writeAs(source, formats_test::OutputFormat::Aedat4, events);
    const std::string zstdSource = dir.path("source-zstd.aedat4");
    formats_test::writeAs(zstdSource, formats_test::OutputFormat::Aedat4, events, 640, 480,
                          Aedat4Compression::Zstd);
    // A source compressed as the stream has its packets passed on as they
    // are; any other is decoded and encoded again.
    struct Case {
        // A reference: both source strings outlive the case table.
        const std::string& source;
        bool unixSocket;
        const char* compression;
        const char* output;
        bool forwarded;
    };
    // forwarded is true exactly where the source file's compression is the stream's, so its
    // packets can be passed on unchanged.
    const Case cases[] = {{source, false, "lz4", "out.raw", true},
                          {source, true, "zstd", "out.aedat4", false},
                          {source, false, "none", "out.npy", false},
                          {zstdSource, true, "zstd", "out-zstd.raw", true},
                          {zstdSource, false, "lz4", "out-lz4.raw", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " as " + c.compression + " to " + c.output);
        const std::string where =
            c.unixSocket ? dir.path("s.sock") : "127.0.0.1:" + std::to_string(freePort());
        const std::string listen =
            c.unixSocket ? "--unix " + where : "--port " + where.substr(where.rfind(':') + 1);
        const std::string serveLog = dir.path("serve.txt");
        Child server(
            "serve " + c.source + " " + listen + " --speed 20 --compression " + std::string(c.compression),
            serveLog);
        // receive must not try to connect before the server listens.
        ASSERT_TRUE(waitForText(serveLog, "serving")) << formats_test::fileBytes(serveLog);
        const std::string out = dir.path(c.output);
        const Result r =
            run("receive " + std::string(c.unixSocket ? "--unix " : "") + where + " " + out, dir);
        // The server ends by itself with 0 once the whole recording is served.
        EXPECT_EQ(server.exitCode(), 0) << formats_test::fileBytes(serveLog);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find(std::to_string(events.size()) + " events received"), std::string::npos) << r.err;
        const std::vector<orvane::Event2D> got = eventsOf(out);
        EXPECT_EQ(got.size(), events.size());
        EXPECT_TRUE(got == events);
        const std::string served = formats_test::fileBytes(serveLog);
        EXPECT_NE(served.find(std::to_string(events.size()) + " events served"), std::string::npos) << served;
        // The log names "the file's packets" exactly when the source's packets are forwarded
        // unchanged.
        EXPECT_EQ(served.find("the file's packets") != std::string::npos, c.forwarded) << served;
    }
}

TEST(NetworkTool, LoopGoesOnInTimeAndCtrlCStopsBothCleanly)
{
    ScratchDir dir;
    const std::vector<orvane::Event2D> events = formats_test::makeEvents(20000, 1000, 640, 480, 6);
    const std::string source = dir.path("source.aedat4");
    formats_test::writeAs(source, formats_test::OutputFormat::Aedat4, events);
    const std::string sock = dir.path("loop.sock"), serveLog = dir.path("serve.txt");
    // --loop keeps serving the recording again and again until it is signalled.
    Child server("serve " + source + " --unix " + sock + " --loop --speed 5", serveLog);
    ASSERT_TRUE(waitForText(serveLog, "serving"));
    const std::string out = dir.path("loop.aedat4"), receiveLog = dir.path("receive.txt");
    Child receiver("receive --unix " + sock + " " + out, receiveLog);
    // More than one loop's worth arrives (the receiver's file, under its
    // temporary name beside OUT, grows beyond twice the source's size), then
    // Ctrl+C ends the receiver, which keeps what came.
    const uintmax_t sourceBytes = std::filesystem::file_size(source);
    bool looped = false;
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!looped && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        std::error_code ec;
        // Matching on the name catches the receiver's temporary file as well as OUT.
        for (const auto& entry : std::filesystem::directory_iterator(dir.folder(), ec))
            if (entry.path().filename().string().find("loop.aedat4") != std::string::npos &&
                entry.file_size(ec) > 2 * sourceBytes)
                looped = true;
    }
    ASSERT_TRUE(looped);
    // SIGINT stands in for Ctrl+C: the receiver must exit with 0 and keep what it received.
    receiver.signal(SIGINT);
    EXPECT_EQ(receiver.exitCode(), 0) << formats_test::fileBytes(receiveLog);
    server.signal(SIGINT);
    EXPECT_EQ(server.exitCode(), 0) << formats_test::fileBytes(serveLog);
    EXPECT_NE(formats_test::fileBytes(serveLog).find("(stopped)"), std::string::npos);
    const std::vector<orvane::Event2D> got = eventsOf(out);
    ASSERT_GT(got.size(), events.size());
    // Time goes on from one loop to the next: the second starts after the first ends, shifted by the span.
    for (size_t i = 1; i < got.size(); ++i) ASSERT_GE(got[i].timestamp, got[i - 1].timestamp) << i;
    // The first loop is the source exactly.
    EXPECT_TRUE(std::equal(events.begin(), events.end(), got.begin()));
    const uint64_t span = events.back().timestamp - events.front().timestamp;
    // With the first timestamp F and last B, the second loop starts at F + (B - F) + 1 = B + 1.
    EXPECT_EQ(got[events.size()].timestamp, events.front().timestamp + span + 1);
    EXPECT_EQ(got[events.size()].x, events.front().x);
}

TEST(NetworkTool, RefusesWhatItCannotDo)
{
    ScratchDir dir;
    formats_test::writeBytes(dir.path("keep.txt"), "keep");
    struct Case {
        std::string args;
        int exitCode;
        const char* message;
    };
    // Exit code 1 for failures at run time, 2 for bad arguments; 70000 is above the largest TCP
    // port, 65535.
    const Case cases[] = {
        {"receive 127.0.0.1:" + std::to_string(freePort()) + " " + dir.path("x.raw"), 1, "cannot connect"},
        {"receive 127.0.0.1 " + dir.path("x.raw"), 2, "not HOST:PORT"},
        {"receive 127.0.0.1:7777 " + dir.path("x.unknown"), 2, "name the format"},
        {"receive 127.0.0.1:7777 " + dir.path("x.raw") + " --compression zstd", 2, "for AEDAT 4 files"},
        {"serve " + dir.path("missing.raw") + " --port 0", 1, "missing.raw"},
        {"serve camera --speed 0", 2, "bad argument"},
        {"serve camera --unix " + dir.path("keep.txt"), 1, "cannot listen"},
        {"serve camera --port 70000", 2, "bad argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const Result r = run(c.args, dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    // No failed receive may leave its output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.path("x.raw")));
    // A file that is not a socket is never replaced by one.
    EXPECT_EQ(formats_test::fileBytes(dir.path("keep.txt")), "keep");
}
