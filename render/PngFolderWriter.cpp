/*
 * Writes frames as numbered PNG files into a folder created under a temporary name beside the
 * chosen one. write() pushes each frame to a ParallelFrameEncoder, which compresses it with
 * compressPng; its deliver callback writes the bytes to the next numbered file and counts
 * framesStored. finish() flushes the encoder, then moves the folder to the chosen name. A failure
 * in either step removes the temporary folder through discard(). open() must succeed before
 * write() or finish() do anything.
 */
#include "render/PngFolderWriter.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <opencv2/imgcodecs.hpp>

#include "render/ParallelFrameEncoder.h"
#include "render/finishVideoFile.h"
#include "render/temporaryPath.h"

namespace render {

namespace fs = std::filesystem;

namespace {

std::vector<uchar> compressPng(const cv::Mat& frame)
{
    std::vector<uchar> png;
    if (!cv::imencode(".png", frame, png)) throw std::runtime_error("no PNG encoder");
    return png;
}

bool writeBytes(const std::string& path, const std::vector<uchar>& bytes, std::string& error)
{
    std::ofstream file(fs::u8path(path), std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    file.close();
    // The stream is checked only after close(), so a failed open, write or final flush all come
    // out as false here.
    if (file) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace

bool writePng(const std::string& path, const cv::Mat& frame, std::string& error)
{
    try {
        return writeBytes(path, compressPng(frame), error);
    } catch (const std::exception&) {
        error = "cannot write " + path;
        return false;
    }
}

PngFolderWriter::PngFolderWriter() = default;

PngFolderWriter::~PngFolderWriter()
{
    discard();
}

std::string PngFolderWriter::frameFileName(uint64_t index)
{
    char name[40];
    // Six digits with zero padding: index 42 gives frame_000042.png, and indices past 999999 take
    // more digits.
    std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(index));
    return name;
}

bool PngFolderWriter::open(const std::string& path)
{
    std::string trimmed = path;
    while (trimmed.size() > 1 && (trimmed.back() == '/' || trimmed.back() == '\\')) trimmed.pop_back();
    finalPath = trimmed;
    std::error_code failure;
    const fs::path target = fs::u8path(finalPath);
    // A missing path or an existing empty folder is accepted; any other existing entry is refused.
    if (fs::exists(target, failure) &&
        !(fs::is_directory(target, failure) && fs::is_empty(target, failure))) {
        errorText = finalPath + " exists and is not an empty folder";
        return false;
    }
    temporaryPath = temporaryPathBeside(finalPath);
    if (!fs::create_directory(fs::u8path(temporaryPath), failure)) {
        errorText = "cannot create a folder beside " + finalPath +
                    (failure ? ": " + failure.message() : std::string());
        return false;
    }
    open_ = true;
    encoder = std::make_unique<ParallelFrameEncoder>(
        compressPng, [this](std::vector<uchar>& png, std::string& error) {
            // Deliver runs on the thread that calls write() or finish(), in push order, so the
            // file numbers follow the frame order.
            const std::string file = (fs::u8path(temporaryPath) / frameFileName(framesStored)).u8string();
            if (!writeBytes(file, png, error)) return false;
            ++framesStored;
            return true;
        });
    return true;
}

bool PngFolderWriter::write(const cv::Mat& frame)
{
    if (!open_) {
        if (errorText.empty()) errorText = "the folder is not open";
        return false;
    }
    if (!encoder->push(frame)) {
        errorText = encoder->error();
        return false;
    }
    return true;
}

bool PngFolderWriter::finish()
{
    if (!open_) {
        if (errorText.empty()) errorText = "the folder is not open";
        return false;
    }
    if (!encoder->flush()) {
        errorText = encoder->error();
        discard();
        return false;
    }
    if (!moveToChosenName(temporaryPath, finalPath, errorText)) {
        discard();
        return false;
    }
    open_ = false;
    return true;
}

void PngFolderWriter::discard()
{
    // The encoder's tasks are waited for even when the folder was already finished or never
    // opened.
    if (encoder) encoder->drop();
    if (!open_) return;
    std::error_code ignored;
    fs::remove_all(fs::u8path(temporaryPath), ignored);
    open_ = false;
}

}  // namespace render
