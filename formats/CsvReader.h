// Reader of event text files (CsvLayout.h), memory-mapped: one pass at load
// counts the rows and keeps the offset of every 1024th, so that a seek or a
// jump parses at most that many lines before its first event.
#pragma once

#include <string>
#include <vector>

#include "formats/CsvLayout.h"
#include "formats/IndexedEventReader.h"
#include "formats/MappedFile.h"

namespace orvane::formats {

class CsvReader final : public IndexedEventReader {
public:
    explicit CsvReader(std::string path);

protected:
    bool load(std::string& error) override;
    size_t decode(uint64_t& index, size_t n, Event2D* out) override;

private:
    static constexpr uint64_t kCheckpointEvery = 1024;

    // Moves the cursor to the record (a row, parseable or not).
    void moveTo(uint64_t index);

    std::string path;
    MappedFile file;
    CsvLayout layout;
    const char* text = nullptr;
    std::vector<uint64_t> checkpoints;  // offset of records 0, 1024, 2048, ...
    uint64_t cursorIndex = 0;           // the record at cursorOffset
    uint64_t cursorOffset = 0;
};

}  // namespace orvane::formats
