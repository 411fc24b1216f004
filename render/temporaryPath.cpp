/*
 * Builds a hidden name in the target's folder from its stem, the process id and a per-process
 * counter, keeping the extension: out.mp4 becomes .out.exporting-<pid>-0.mp4.
 */
#include "render/temporaryPath.h"

#include <atomic>
#include <filesystem>

#ifdef _WIN32
#include <process.h>
#define ORVANE_GETPID _getpid
#else
#include <unistd.h>
#define ORVANE_GETPID getpid
#endif

namespace render {

std::string temporaryPathBeside(const std::string& path)
{
    // Atomic, so exports running at once in one process still get distinct numbers.
    static std::atomic<unsigned> counter{0};
    const std::filesystem::path target = std::filesystem::u8path(path);
    const std::string name = "." + target.stem().u8string() + ".exporting-" +
                             std::to_string(static_cast<long long>(ORVANE_GETPID())) + "-" +
                             std::to_string(counter++) + target.extension().u8string();
    return (target.parent_path() / std::filesystem::u8path(name)).u8string();
}

}  // namespace render
