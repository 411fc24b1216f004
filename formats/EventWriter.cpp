/*
 * Drives every output format. open picks a temporary name beside the target (the path plus
 * ".part-" and the process id) and calls the subclass's begin. write forwards batches to append,
 * and close calls finish, then renames the temporary file onto the final path. fail records only
 * the first failure message. discard and the destructor remove the temporary file, so the final
 * path is touched only by the rename after finish succeeds.
 */
#include "formats/EventWriter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "formats/Aedat4Writer.h"
#include "formats/CsvWriter.h"
#include "formats/DatWriter.h"
#include "formats/Hdf5Writer.h"
#include "formats/NpyWriter.h"
#include "formats/RawEvtWriter.h"

namespace orvane::formats {

const char* outputFormatName(OutputFormat format)
{
    switch (format) {
        case OutputFormat::RawEvt3:
            return "raw EVT 3.0";
        case OutputFormat::Aedat4:
            return "AEDAT 4";
        case OutputFormat::Dat:
            return "DAT";
        case OutputFormat::Hdf5:
            return "HDF5";
        case OutputFormat::Npy:
            return "NumPy";
        case OutputFormat::Csv:
            return "CSV";
    }
    return "unknown";
}

EventWriter::~EventWriter()
{
    // Subclasses release their files first; a file never completed goes.
    if (isOpen) std::remove(temporaryPath.c_str());
}

bool EventWriter::open(const std::string& path, const WriterOptions& options)
{
    // Reopening a writer first discards the unfinished file of the earlier open.
    if (isOpen) discard();
    finalPath = path;
    // The process id keeps two processes writing the same target from sharing one temporary file.
    temporaryPath = path + ".part-" + std::to_string(getpid());
    message.clear();
    failed = false;
    isOpen = true;
    if (!begin(temporaryPath, options)) {
        // begin may have set its own message through fail; this generic one fills in only when it
        // did not.
        if (message.empty()) message = "cannot create " + temporaryPath;
        discard();
        return false;
    }
    return true;
}

bool EventWriter::write(const Event2D* first, const Event2D* last)
{
    // Once a write has failed, every later write returns false with the first message.
    if (!isOpen || failed) return fail(message.empty() ? "the writer is not open" : message);
    // An empty batch never reaches append, so subclasses may read *first without checking.
    if (first == last) return true;
    return append(first, last) || fail(message.empty() ? "cannot write" : message);
}

bool EventWriter::close()
{
    if (!isOpen) return false;
    // A writer that failed earlier skips finish and goes straight to discard.
    if (failed || !finish()) {
        if (message.empty()) message = "cannot complete " + temporaryPath;
        discard();
        return false;
    }
    // Cleared before the rename so the destructor removes nothing afterwards; a failed rename
    // removes the temporary file itself.
    isOpen = false;
    if (std::rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        message = "cannot rename the written file to " + finalPath + ": " + std::strerror(errno);
        std::remove(temporaryPath.c_str());
        return false;
    }
    return true;
}

bool EventWriter::fail(const std::string& why)
{
    // Keeps the first reason, so later failures that follow from it do not replace it.
    if (!failed) message = why;
    failed = true;
    return false;
}

void EventWriter::discard()
{
    // abandon lets the subclass release its file before the file is removed.
    abandon();
    std::remove(temporaryPath.c_str());
    isOpen = false;
}

std::unique_ptr<EventWriter> createEventWriter(OutputFormat format)
{
    switch (format) {
        case OutputFormat::RawEvt3:
            return std::make_unique<RawEvtWriter>();
        case OutputFormat::Aedat4:
            return std::make_unique<Aedat4Writer>();
        case OutputFormat::Dat:
            return std::make_unique<DatWriter>();
        case OutputFormat::Hdf5:
            return std::make_unique<Hdf5Writer>();
        case OutputFormat::Npy:
            return std::make_unique<NpyWriter>();
        case OutputFormat::Csv:
            return std::make_unique<CsvWriter>();
    }
    return nullptr;
}

bool writeRecording(const std::string& path, OutputFormat format, const std::vector<Event2D>& events,
                    const WriterOptions& options, std::string* error)
{
    auto writer = createEventWriter(format);
    // Each step runs only when the previous one succeeded. On failure the writer's first message
    // is reported, or "unknown output format" when no writer was made.
    const bool ok = writer && writer->open(path, options) && writer->write(events) && writer->close();
    if (!ok && error) *error = writer ? writer->error() : "unknown output format";
    return ok;
}

}  // namespace orvane::formats
