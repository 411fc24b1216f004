#pragma once

#include <cstdint>
#include <mutex>

#include <QPixmap>
#include <opencv2/core.hpp>

#include "orvane/driver.h"
#include "render/DisplayMode.h"
#include "render/ModeDrawing.h"
#include "render/drawEvents.h"

// The double-buffered event frame (1280 x 720 unless a recording of another
// size sets its own), drawn in the colours of render/eventColours.h.
//
// Producers on any thread draw runs of events into `drawingImage`; the GUI
// thread takes the finished frame with takeFrame(), which starts a new grey
// frame. A frame shows exactly the events drawn between two hand-offs.
// takeDrawnFrame() hands off only a frame that had a run drawn into it, so a
// caller whose hand-offs can outnumber its runs keeps the last frame it showed.
class EventFrameCanvas {
public:
    static constexpr int kWidth = render::kFrameWidth;
    static constexpr int kHeight = render::kFrameHeight;

    EventFrameCanvas();

    // Makes the frames width x height and starts a new grey frame (a
    // recording of another size opens). GUI thread only.
    void setSize(int width, int height);
    int width();
    int height();
    EventFrameCanvas(const EventFrameCanvas&) = delete;
    EventFrameCanvas& operator=(const EventFrameCanvas&) = delete;

    // Draws [first, last) in order: the later event at a pixel wins. Events
    // outside the image are skipped.
    void drawEvents(const orvane::Event2D* first, const orvane::Event2D* last);

    // The display mode of the frames from the next one on (any thread); the
    // frame being drawn starts again. Polarity by default.
    void setDisplaySettings(const render::DisplaySettings& settings);
    render::DisplaySettings displaySettings();
    // The largest event count of the last frame handed off in the count mode
    // (0 otherwise): the top of the colour bar.
    uint64_t handedOffLargestCount();

    // Ends the current frame, starts a new grey one and copies the ended frame
    // into `out`. GUI thread only.
    void takeFrame(cv::Mat& out);

    // takeFrame() when a run (an empty one too) was drawn since the last
    // hand-off; otherwise nothing changes and false is returned. GUI thread only.
    bool takeDrawnFrame(cv::Mat& out);

private:
    cv::Mat drawingImage;    // the image producers draw into
    cv::Mat finishedImage;   // the last finished frame, read only by takeFrame
    std::mutex canvasMutex;  // guards both images and their exchange
    bool runDrawn = false;   // a run was drawn since the last hand-off (guarded)
    // The display mode (guarded); the time surface and count modes gather
    // the frame's events in modeDrawing and paint it at the hand-off.
    render::DisplaySettings display;
    render::ModeDrawing modeDrawing;
    uint64_t lastLargestCount = 0;  // guarded

    // Exchanges the images and clears the new drawing image; canvasMutex held.
    void exchangeLocked();
};

// Converts a frame for display: a null pixmap for an empty image.
QPixmap matToPixmap(const cv::Mat& image);
