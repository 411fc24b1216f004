// Virtual cameras: the testing interface of the driver's camera list.
//
// The driver's camera list holds virtual cameras. By default it has one demo
// camera, "ORV00001", that shows a moving synthetic scene. Tests use the
// functions here to shape the list: scripted cameras that deliver exactly the
// runs a test pushes, cameras whose opening fails, and unplugging.
//
// A camera produces while it is started or recording: a demo camera about
// every millisecond, a scripted camera each pushed run, in push order, as one
// run. Timestamps of a demo camera are microseconds of the steady clock since
// the camera was opened; a scripted camera delivers the pushed timestamps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "orvane/driver.h"

namespace orvane::virtual_camera {

// The serial of the default demo camera.
inline constexpr const char* kDemoSerial = "ORV00001";

// Adds a scripted camera at the end of the list; false when the serial is taken.
ORVANE_DRIVER_API bool addScripted(const std::string& serial, uint16_t width = 1280, uint16_t height = 720);
// Adds a demo camera at the end of the list; false when the serial is taken.
ORVANE_DRIVER_API bool addDemo(const std::string& serial, uint16_t width = 1280, uint16_t height = 720);
// Removes every camera from the list (open ones are unplugged).
ORVANE_DRIVER_API void clear();
// Back to the default list: the demo camera only.
ORVANE_DRIVER_API void reset();

// Queues one run for a scripted camera; false for an unknown serial or a
// camera that is not scripted.
ORVANE_DRIVER_API bool pushRun(const std::string& serial, std::vector<Event2D> run);
// Waits until every queued run of that camera has been delivered (to the
// callbacks and to a recording). False after timeoutMs or for an unknown serial.
ORVANE_DRIVER_API bool waitUntilDelivered(const std::string& serial, int timeoutMs = 5000);

// What a camera's last finished recording did.
struct RecordingReport {
    uint64_t eventsDelivered = 0;   // events the camera handed to the recording
    uint64_t eventsWritten = 0;     // events in the file
    uint64_t eventsDropped = 0;     // events left out because the writer fell behind
    uint64_t peakQueuedEvents = 0;  // most events waiting for the writer at one time
    uint64_t queueLimitEvents = 0;  // waiting events beyond which runs are dropped
    bool complete = false;          // every delivered event is in the file, exactly
};

// The report of the camera's last recording, once stopRecording (or the
// release of the camera) has completed it. False for an unknown serial or a
// camera that has not finished a recording.
ORVANE_DRIVER_API bool lastRecording(const std::string& serial, RecordingReport& report);

// A recorder that falls behind, made so on purpose. The camera's recordings
// started from now on drop runs once more than maxQueuedEvents events wait
// for the writer (0: the recorder's own bound, tens of millions of events).
ORVANE_DRIVER_API bool setRecordingQueueLimit(const std::string& serial, uint64_t maxQueuedEvents);
// While held, the writer of the camera's recording (the current one and
// later ones) waits before each run it writes; the camera goes on delivering,
// so the queue fills and, past its bound, runs are dropped. Release the
// writer before stopRecording, which waits for everything queued.
ORVANE_DRIVER_API bool holdRecordingWriter(const std::string& serial, bool hold);

// While set, openCamera on that serial gives an empty handle.
ORVANE_DRIVER_API bool setOpenFails(const std::string& serial, bool fails);
// Unplugs the camera: it leaves the list, an open handle reports
// isConnected() false and delivers nothing more. A recording in progress
// stays open until stopRecording or the release of the camera.
ORVANE_DRIVER_API bool unplug(const std::string& serial);

}  // namespace orvane::virtual_camera
