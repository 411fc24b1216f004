/*
 * Keeps a double-buffered event frame behind one mutex. Producer threads draw runs of events into
 * drawingImage, or, in the colour-mapped modes, gather them in modeDrawing. The GUI thread hands a
 * frame off by painting any gathered events, swapping the two images and starting a fresh drawing
 * image. It then copies the ended frame out without holding the lock. matToPixmap turns a finished
 * image into a pixmap.
 */
#include "display/EventFrameCanvas.h"

#include <QImage>

#include "render/eventColours.h"

namespace {

// The images hold channels blue first, so the background colour is reordered into a blue, green,
// red Scalar; matToPixmap swaps the order back.
cv::Scalar backgroundScalar()
{
    return cv::Scalar(render::kBackgroundColour.blue, render::kBackgroundColour.green,
                      render::kBackgroundColour.red);
}

}  // namespace

EventFrameCanvas::EventFrameCanvas()
    : drawingImage(kHeight, kWidth, CV_8UC3), finishedImage(kHeight, kWidth, CV_8UC3)
{
    drawingImage.setTo(backgroundScalar());
}

void EventFrameCanvas::setSize(int width, int height)
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    // An unchanged size returns early, so the frame being drawn and the events gathered for it are
    // kept.
    if (drawingImage.cols == width && drawingImage.rows == height) return;
    drawingImage.create(height, width, CV_8UC3);
    finishedImage.create(height, width, CV_8UC3);
    drawingImage.setTo(backgroundScalar());
    finishedImage.setTo(backgroundScalar());
    // The colour-mapped modes gather and paint the frame at its new size.
    modeDrawing.setSize(width, height);
    lastLargestCount = 0;
    // Cleared so that takeDrawnFrame hands nothing off until a run has been drawn at the new size.
    runDrawn = false;
}

int EventFrameCanvas::width()
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    return drawingImage.cols;
}

int EventFrameCanvas::height()
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    return drawingImage.rows;
}

void EventFrameCanvas::drawEvents(const orvane::Event2D* first, const orvane::Event2D* last)
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    // Set even for an empty run (first == last), which still counts as drawn for takeDrawnFrame.
    runDrawn = true;
    if (display.usesColourMap()) {
        modeDrawing.add(first, last);
    } else {
        render::drawEvents(drawingImage.data, drawingImage.step[0], drawingImage.cols, drawingImage.rows,
                           first, last, display.mode);
    }
}

void EventFrameCanvas::setDisplaySettings(const render::DisplaySettings& settings)
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    // Equal settings return early, so re-applying the current mode does not wipe the frame in
    // progress.
    if (settings == display) return;
    display = settings;
    modeDrawing.setSettings(settings);
    drawingImage.setTo(backgroundScalar());
}

render::DisplaySettings EventFrameCanvas::displaySettings()
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    return display;
}

uint64_t EventFrameCanvas::handedOffLargestCount()
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    return lastLargestCount;
}

void EventFrameCanvas::exchangeLocked()
{
    // Read before the gathered events are cleared below; in every other mode the colour bar top is
    // 0.
    lastLargestCount = display.mode == render::DisplayMode::Count ? modeDrawing.largestCount() : 0;
    if (display.usesColourMap()) {
        modeDrawing.draw(drawingImage.data, drawingImage.step[0]);
        modeDrawing.clear();
    }
    // Three moves exchange the Mat headers without copying pixels; the old finished buffer becomes
    // the new drawing image.
    cv::Mat ended = std::move(drawingImage);
    drawingImage = std::move(finishedImage);
    finishedImage = std::move(ended);
    // The colour-mapped modes paint every pixel at the hand-off: no
    // background first (a change of mode paints it).
    if (!display.usesColourMap()) drawingImage.setTo(backgroundScalar());
    runDrawn = false;
}

void EventFrameCanvas::takeFrame(cv::Mat& out)
{
    {
        std::lock_guard<std::mutex> lock(canvasMutex);
        exchangeLocked();
    }
    // Only the hand-offs, on the GUI thread, touch finishedImage after the
    // exchange, so the copy runs without the lock.
    finishedImage.copyTo(out);
}

bool EventFrameCanvas::takeDrawnFrame(cv::Mat& out)
{
    {
        std::lock_guard<std::mutex> lock(canvasMutex);
        // Without a run, nothing is exchanged and false is returned, so finishedImage and out keep
        // the last frame shown.
        if (!runDrawn) return false;
        exchangeLocked();
    }
    finishedImage.copyTo(out);
    return true;
}

QPixmap matToPixmap(const cv::Mat& image)
{
    if (image.empty()) return QPixmap();
    // Wraps the Mat's pixels without copying, with step[0] as the row stride; rgbSwapped makes its
    // own RGB copy, so the pixmap does not point into image afterwards.
    const QImage wrapped(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step[0]),
                         QImage::Format_RGB888);
    return QPixmap::fromImage(wrapped.rgbSwapped());
}
