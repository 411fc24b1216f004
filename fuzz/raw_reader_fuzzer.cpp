// Fuzzes createFileReader -> loadFile -> seeks and slices with arbitrary bytes.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz_reader_run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built once per process. The process id keeps parallel fuzzing processes from sharing a file,
    // and "wb" truncates, so each input replaces the last.
    static const std::string path = "/dev/shm/orvane-fuzz-" + std::to_string(getpid()) + ".raw";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    // An empty input still leaves an empty file, and the reader is run on that too.
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    orvane_fuzz::exerciseReader(path);
    return 0;
}
