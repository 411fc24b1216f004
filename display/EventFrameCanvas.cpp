#include "display/EventFrameCanvas.h"

#include <QImage>

#include "render/eventColours.h"

namespace {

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
    if (drawingImage.cols == width && drawingImage.rows == height) return;
    drawingImage.create(height, width, CV_8UC3);
    finishedImage.create(height, width, CV_8UC3);
    drawingImage.setTo(backgroundScalar());
    finishedImage.setTo(backgroundScalar());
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
    runDrawn = true;
    render::drawEvents(drawingImage.data, drawingImage.step[0], drawingImage.cols, drawingImage.rows, first,
                       last);
}

void EventFrameCanvas::exchangeLocked()
{
    cv::Mat ended = std::move(drawingImage);
    drawingImage = std::move(finishedImage);
    finishedImage = std::move(ended);
    drawingImage.setTo(backgroundScalar());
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
        if (!runDrawn) return false;
        exchangeLocked();
    }
    finishedImage.copyTo(out);
    return true;
}

QPixmap matToPixmap(const cv::Mat& image)
{
    if (image.empty()) return QPixmap();
    const QImage wrapped(image.data, image.cols, image.rows, static_cast<qsizetype>(image.step[0]),
                         QImage::Format_RGB888);
    return QPixmap::fromImage(wrapped.rgbSwapped());
}
