#include "display/EventFrameCanvas.h"

#include <QImage>

EventFrameCanvas::EventFrameCanvas()
    : drawingImage(kHeight, kWidth, CV_8UC3),
      finishedImage(kHeight, kWidth, CV_8UC3),
      backgroundColor{0x70, 0x70, 0x70},
      onColor{0xBF, 0xBC, 0xB4},
      offColor{0x40, 0x3D, 0x33}
{
    drawingImage.setTo(cv::Scalar(backgroundColor[0], backgroundColor[1], backgroundColor[2]));
}

void EventFrameCanvas::drawEvents(const orvane::Event2D* first, const orvane::Event2D* last)
{
    std::lock_guard<std::mutex> lock(canvasMutex);
    uint8_t* const data = drawingImage.data;
    const size_t rowStep = drawingImage.step[0];
    // Indexed by (polarity != 0): a data-dependent load instead of a branch,
    // since polarities in real streams are close to random.
    const uint8_t* const colours[2] = {offColor, onColor};
    runDrawn = true;
    for (const orvane::Event2D* e = first; e != last; ++e) {
        const unsigned x = e->x;
        const unsigned y = e->y;
        if (x >= unsigned(kWidth) || y >= unsigned(kHeight)) continue;
        const uint8_t* c = colours[e->polarity != 0];
        uint8_t* p = data + y * rowStep + x * 3;
        p[0] = c[0];
        p[1] = c[1];
        p[2] = c[2];
    }
}

void EventFrameCanvas::exchangeLocked()
{
    cv::Mat ended = std::move(drawingImage);
    drawingImage = std::move(finishedImage);
    finishedImage = std::move(ended);
    drawingImage.setTo(cv::Scalar(backgroundColor[0], backgroundColor[1], backgroundColor[2]));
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
