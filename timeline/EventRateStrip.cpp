/*
 * Paints the event rate of the shown bins as one-pixel columns over a track that follows the
 * aligned slider's handle travel, and maps between columns and times both ways. track() is
 * recomputed on each call from the slider's current geometry; paint and the mouse handlers take
 * one Track up front and pass it to the private overloads. Per-column rates are cached with the
 * track they were computed for, and setBins clears that cache so that the next paint recounts.
 */
#include "timeline/EventRateStrip.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <vector>

#include "render/formatTimestamp.h"
#include "widgets/sliderTravel.h"

namespace {

// Colours of the window's control bar: its greys, the blue of its hovered
// buttons for the bars and the title bar's blue for the position.
const QColor kBackground(0xEB, 0xEB, 0xEB);
const QColor kPending(0xF7, 0xF7, 0xF7);  // not counted yet
const QColor kBar(0x3B, 0x80, 0xA1);
const QColor kMarker(0x00, 0x4B, 0x6A);

}  // namespace

EventRateStrip::EventRateStrip(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking delivers moves with no button pressed, which the hover tooltip needs.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumHeight(22);
    setMaximumHeight(22);
}

QSize EventRateStrip::sizeHint() const
{
    return QSize(520, 22);
}

void EventRateStrip::alignWith(QSlider* aligned)
{
    slider = aligned;
    update();
}

void EventRateStrip::setBins(const EventRateBins& bins)
{
    shown = bins;
    columnRates.clear();
    // Hides a tooltip that would otherwise keep describing bins that are no longer shown.
    if (shown.isEmpty()) QToolTip::hideText();
    update();
}

void EventRateStrip::setPosition(uint64_t timestamp)
{
    if (timestamp == positionUs) return;
    positionUs = timestamp;
    update();
}

EventRateStrip::Track EventRateStrip::track() const
{
    if (!slider) return {0, width() - 1};
    // The slider's values run along the travel of the handle's centre.
    const SliderTravel travel = sliderTravel(slider);
    const int left = travel.start;
    const int right = left + travel.length;
    // Maps the slider's origin into this widget, so the track is in strip pixels even when the
    // slider sits at another x.
    const QPoint origin = mapFromGlobal(slider->mapToGlobal(QPoint(0, 0)));
    return {origin.x() + left, origin.x() + right};
}

int EventRateStrip::trackLeft() const
{
    return track().left;
}

int EventRateStrip::trackRight() const
{
    return track().right;
}

uint64_t EventRateStrip::timeAt(int x) const
{
    return timeAt(x, track());
}

int EventRateStrip::columnOf(uint64_t timestamp) const
{
    return columnOf(timestamp, track());
}

double EventRateStrip::rateAt(int x) const
{
    return rateAt(x, track());
}

uint64_t EventRateStrip::timeAt(int x, const Track& t) const
{
    // Example: with times 1000 to 2000 over a track from 10 to 110, x = 35 gets 1000 + (1000 * 25
    // + 50) / 100 = 1250.
    if (shown.isEmpty() || x <= t.left || t.right <= t.left) return shown.startTime();
    if (x >= t.right) return shown.endTime();
    const uint64_t range = shown.endTime() - shown.startTime();
    const uint64_t pixels = static_cast<uint64_t>(t.right - t.left);
    // Rounded to the nearest microsecond, as the slider rounds its values.
    return shown.startTime() + (range * static_cast<uint64_t>(x - t.left) + pixels / 2) / pixels;
}

int EventRateStrip::columnOf(uint64_t timestamp, const Track& t) const
{
    if (shown.isEmpty() || timestamp <= shown.startTime() || t.right <= t.left) return t.left;
    if (timestamp >= shown.endTime()) return t.right;
    const uint64_t range = shown.endTime() - shown.startTime();
    const uint64_t pixels = static_cast<uint64_t>(t.right - t.left);
    // The inverse, also rounded: 1250 gives 10 + (250 * 100 + 500) / 1000 = 35.
    return t.left + static_cast<int>(((timestamp - shown.startTime()) * pixels + range / 2) / range);
}

double EventRateStrip::rateAt(int x, const Track& t) const
{
    if (shown.isEmpty() || x < t.left || x > t.right) return -1.0;
    // Column x reaches from its own time to the time of the next column.
    const uint64_t from = timeAt(x, t);
    // The last column runs to just past the last event, end + 1.
    const uint64_t next = x >= t.right ? shown.endTime() + 1 : timeAt(x + 1, t);
    const size_t first = shown.binOf(from);
    // When a column spans less than a microsecond, next can equal from; the max keeps at least one
    // bin.
    const size_t last = std::max(first, shown.binOf(next > from ? next - 1 : from));
    // A column whose first bin is not counted yet reads as pending, and one that is partly counted
    // is rated over its counted bins only.
    if (first >= shown.filled()) return -1.0;
    return shown.rate(first, std::min(last, shown.filled() - 1));
}

QString EventRateStrip::textAt(int x) const
{
    const Track t = track();
    if (shown.isEmpty() || x < t.left || x > t.right) return QString();
    const uint64_t at = timeAt(x, t);
    // Times are shown from the origin; the min keeps an origin later than the time from wrapping
    // the subtraction.
    const QString time = QString::fromStdString(formatTimestamp(at - std::min(at, shown.timeOrigin())));
    const double rate = rateAt(x, t);
    if (rate < 0) return time + "\ncounting events...";
    return time + "\n" + QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(rate))) +
           " ev/s";
}

void EventRateStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const Track t = track();
    const int left = std::max(0, t.left);
    const int right = std::min(width() - 1, t.right);
    if (right < left) return;
    painter.fillRect(QRect(left, 0, right - left + 1, height()), kBackground);
    if (shown.isEmpty()) return;

    // Recounts only when the cache is empty or the track has moved, for example after the slider
    // is resized.
    if (!(ratesTrack == t) || columnRates.empty()) {
        columnRates.assign(static_cast<size_t>(right - left + 1), -1.0);
        for (int x = left; x <= right; ++x) columnRates[static_cast<size_t>(x - left)] = rateAt(x, t);
        ratesTrack = t;
    }
    const double maxRate = *std::max_element(columnRates.begin(), columnRates.end());
    // Logarithmic heights: a column with any event is at least a pixel high,
    // one without is a gap.
    const double top = std::log1p(std::max(0.0, maxRate));
    const int barSpace = height() - 2;
    for (int x = left; x <= right; ++x) {
        const double rate = columnRates[static_cast<size_t>(x - left)];
        if (rate < 0) {
            painter.fillRect(QRect(x, 0, 1, height()), kPending);
            continue;
        }
        if (rate <= 0 || top <= 0) continue;
        // Example: a height of 22 leaves 20 pixels; with a top rate of 999, a rate of 9 gets
        // round(20 * ln 10 / ln 1000) = 7.
        const int h = std::max(1, static_cast<int>(std::lround(barSpace * std::log1p(rate) / top)));
        painter.fillRect(QRect(x, height() - h, 1, h), kBar);
    }
    const int marker = columnOf(positionUs, t);
    painter.fillRect(QRect(marker - 1, 0, 2, height()), kMarker);
}

void EventRateStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const QString text = textAt(x);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        // Passing rect() hides the tooltip once the pointer leaves the strip.
        QToolTip::showText(event->globalPosition().toPoint(), text, this, rect());
    }
    QWidget::mouseMoveEvent(event);
}

void EventRateStrip::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const Track t = track();
    // Clicks that do not seek go to the base class, so other buttons and clicks off the track
    // still propagate.
    if (event->button() == Qt::LeftButton && isEnabled() && !shown.isEmpty() && x >= t.left && x <= t.right) {
        emit seekRequested(timeAt(x, t));
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void EventRateStrip::leaveEvent(QEvent* event)
{
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}
