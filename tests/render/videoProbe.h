// Reads video files back with Debian's ffprobe and ffmpeg, standard tools
// independent of the writer: the stream's frame count, size and rate, and one
// decoded frame as 3-byte pixels (blue, green, red).
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace render_test {

struct VideoFacts {
    int width = 0;
    int height = 0;
    std::string frameRate;    // "30/1"
    long frames = -1;         // counted by decoding
    std::string codec;        // "h264", "mjpeg", ...
    std::string profile;      // "Main", "High", "Constrained Baseline", ...
    std::string pixelFormat;  // "yuv420p", ...
};

inline std::string runCommand(const std::string& command)
{
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
    pclose(pipe);
    return out;
}

inline std::string quoted(const std::string& path)
{
    return "'" + path + "'";
}

// False when ffprobe could not read the file as a video.
inline bool probeVideo(const std::string& path, VideoFacts& facts)
{
    const std::string out =
        runCommand(std::string(ORVANE_FFPROBE) +
                   " -v error -select_streams v:0 -count_frames -show_entries "
                   "stream=codec_name,profile,pix_fmt,width,height,r_frame_rate,nb_read_frames "
                   "-of default=noprint_wrappers=1 " +
                   quoted(path) + " 2>/dev/null");
    std::istringstream in(out);
    std::string line;
    bool any = false;
    while (std::getline(in, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        any = true;
        if (key == "codec_name") facts.codec = value;
        if (key == "profile") facts.profile = value;
        if (key == "pix_fmt") facts.pixelFormat = value;
        if (key == "width") facts.width = std::stoi(value);
        if (key == "height") facts.height = std::stoi(value);
        if (key == "r_frame_rate") facts.frameRate = value;
        if (key == "nb_read_frames") facts.frames = std::stol(value);
    }
    return any;
}

// Frame `index` of a 1280 x 720 video, decoded by ffmpeg; empty on failure.
inline std::vector<unsigned char> decodeFrame(const std::string& path, int index)
{
    const std::string out =
        runCommand(std::string(ORVANE_FFMPEG) + " -v error -i " + quoted(path) + " -vf 'select=eq(n\\," +
                   std::to_string(index) + ")' -frames:v 1 -f rawvideo -pix_fmt bgr24 - 2>/dev/null");
    if (out.size() != size_t(1280) * 720 * 3) return {};
    return std::vector<unsigned char>(out.begin(), out.end());
}

}  // namespace render_test
