// Public interface of the OrvaneDriver camera driver library.
//
// The viewer reaches cameras and raw event files only through the types
// declared here. Records and the inline members are defined in this header;
// the library implements the camera manager, the file reader factory and the
// concrete camera and reader classes behind the virtual operations.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#if defined(_WIN32)
#if defined(ORVANE_DRIVER_BUILD)
#define ORVANE_DRIVER_API __declspec(dllexport)
#else
#define ORVANE_DRIVER_API __declspec(dllimport)
#endif
#else
#define ORVANE_DRIVER_API __attribute__((visibility("default")))
#endif

namespace orvane {

// One event: a pixel, the sign of the brightness change and its time.
class Event2D {
public:
    uint16_t x;          // pixel column
    uint16_t y;          // pixel row
    uint8_t polarity;    // 0 for one sign, any other value for the other
    uint64_t timestamp;  // microseconds

    Event2D() : x(0), y(0), polarity(0), timestamp(0) {}
    Event2D(uint16_t x_, uint16_t y_, uint8_t polarity_, uint64_t timestamp_)
        : x(x_), y(y_), polarity(polarity_), timestamp(timestamp_)
    {
    }
    Event2D(const Event2D&) = default;
    Event2D(Event2D&&) = default;
    Event2D& operator=(const Event2D&) = default;
    Event2D& operator=(Event2D&&) = default;
};

// Live event callback: receives one run [first, last) of events, valid only
// during the call.
using EventCallback = std::function<void(const Event2D* first, const Event2D* last)>;

// One connected camera as the driver reports it.
struct CameraDescription {
    std::string serial;      // serial number: shown to the user, key for openCamera
    std::string model;       // model name of the camera
    std::string connection;  // how the camera is attached ("usb", "virtual", ...)
    uint16_t width;          // sensor width in pixels
    uint16_t height;         // sensor height in pixels
    int32_t index;           // position of the camera in the manager's list

    CameraDescription() : width(0), height(0), index(0) {}
    CameraDescription(const CameraDescription&) = default;
    CameraDescription(CameraDescription&&) = default;
    ~CameraDescription() = default;
    CameraDescription& operator=(const CameraDescription&) = default;
    CameraDescription& operator=(CameraDescription&&) = default;
};

// Description of a raw event stream format: its encoding, word size and the
// key/value pairs of the file header.
class RawEventStreamFormat {
public:
    std::string encoding;                       // "EVT3", "EVT2" or "EVT21"
    uint32_t wordSizeBits;                      // 16, 32 or 64
    std::map<std::string, std::string> header;  // header keys and values

    ORVANE_DRIVER_API RawEventStreamFormat();
    RawEventStreamFormat(const RawEventStreamFormat&) = default;
    RawEventStreamFormat(RawEventStreamFormat&&) = default;
    ~RawEventStreamFormat() = default;
    RawEventStreamFormat& operator=(const RawEventStreamFormat&) = default;
    RawEventStreamFormat& operator=(RawEventStreamFormat&&) = default;
};

class DvsCamera;

namespace detail {
class CameraSlot;  // the library's record of one opened camera
}

// Entry point for camera discovery.
class DvsCameraManager {
public:
    ORVANE_DRIVER_API DvsCameraManager();
    DvsCameraManager(const DvsCameraManager&) = default;
    DvsCameraManager(DvsCameraManager&&) = default;
    ~DvsCameraManager() = default;
    DvsCameraManager& operator=(const DvsCameraManager&) = default;
    DvsCameraManager& operator=(DvsCameraManager&&) = default;

    // The cameras connected now, in the library's order.
    ORVANE_DRIVER_API const std::vector<CameraDescription> getCameraDescs();
    // Opens the camera with that serial; an empty handle when opening failed.
    ORVANE_DRIVER_API std::shared_ptr<DvsCamera> openCamera(std::string serial);

private:
    std::map<std::string, std::shared_ptr<detail::CameraSlot>> openedCameras;
};

// One opened camera. Held only through the handle openCamera returns, whose
// deleter the library supplies.
class DvsCamera {
public:
    ~DvsCamera() = default;

    // True while the opened camera can be used.
    virtual bool isConnected() = 0;
    // Registers a callback for every run of the live stream; ids are never reused.
    virtual uint32_t addEventCallback(EventCallback callback) = 0;
    // Unregisters it; once this returns the callback is never called again.
    virtual void removeEventCallback(uint32_t id) = 0;
    // Sensor geometry in pixels.
    virtual uint16_t getWidth() = 0;
    virtual uint16_t getHeight() = 0;
    // True between startRecording and stopRecording of a file that could be opened.
    virtual bool isRecording() = 0;
    // Starts and stops the live event stream.
    virtual void start() = 0;
    virtual void stop() = 0;
    // Writes the camera's raw event stream to the file at that path until
    // stopRecording; the file is complete when stopRecording returns.
    virtual void startRecording(std::string path) = 0;
    virtual void stopRecording() = 0;

    const CameraDescription getDvsDesc() const { return description; }

protected:
    DvsCamera() = default;
    DvsCamera(const DvsCamera&) = delete;
    DvsCamera& operator=(const DvsCamera&) = delete;

    CameraDescription description;
    std::unordered_map<uint32_t, EventCallback> callbacks;
};

// Reader of one recorded raw event file.
class DvsFileReader {
public:
    DvsFileReader() = default;
    DvsFileReader(const DvsFileReader&) = default;
    DvsFileReader& operator=(const DvsFileReader&) = default;
    virtual ~DvsFileReader() = default;

    // A reader for the file at that path, or an empty pointer when the file
    // is not a raw event file this library reads.
    ORVANE_DRIVER_API static std::unique_ptr<DvsFileReader> createFileReader(std::string path);

    // Prepares the file for reading; called once, before every other operation.
    virtual void loadFile() = 0;
    // First and last event timestamps of the recording, microseconds.
    virtual void getStartTimestamp(uint64_t& timestamp) = 0;
    virtual void getEndTimestamp(uint64_t& timestamp) = 0;
    // Moves the read position to that time; false (position unchanged) when it
    // lies beyond the last event.
    virtual bool seekTime(uint64_t timestamp) = 0;
    // Sensor geometry from the file header.
    virtual uint16_t getWidth() = 0;
    virtual uint16_t getHeight() = 0;
    // The current read position, microseconds.
    virtual uint64_t getCurrentTimestamp() = 0;
    // Encoding, word size and header key/value pairs.
    virtual RawEventStreamFormat getFormat() = 0;
    // The events of [position, position + durationUs); the position then moves
    // to position + durationUs. An empty vector for a window without events,
    // an empty pointer once the position is past the last event.
    virtual std::shared_ptr<std::vector<Event2D>> readNextSlice(uint64_t durationUs) = 0;
    // Number of events in the recording.
    virtual uint64_t getEventCount() = 0;
    // Size of the binary event data after the header, bytes.
    virtual uint64_t getDataSize() = 0;
    // Up to maxCount events from the read position, in file order; the
    // position then moves past them. An empty pointer at the end.
    virtual std::shared_ptr<std::vector<Event2D>> readNextEvents(uint32_t maxCount) = 0;
};

}  // namespace orvane
