#include "timeline/EventRateStrip.h"

#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolTip>

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/formatTimestamp.h"

namespace {

// Colours of the window's control bar: its greys, the blue of its hovered
// buttons for the bars and the title bar's blue for the position.
const QColor kBackground(0xEB, 0xEB, 0xEB);
const QColor kPending(0xF7, 0xF7, 0xF7);  // not counted yet
const QColor kBar(0x3B, 0x80, 0xA1);
const QColor kMarker(0x00, 0x4B, 0x6A);

// The slider's style option, as it paints itself with it.
QStyleOptionSlider styleOption(const QSlider* slider)
{
    struct Options : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    (slider->*&Options::initStyleOption)(&option);
    return option;
}

}  // namespace

EventRateStrip::EventRateStrip(QWidget* parent) : QWidget(parent)
{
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
    if (shown.isEmpty()) QToolTip::hideText();
    update();
}

void EventRateStrip::setPosition(uint64_t timestamp)
{
    if (timestamp == positionUs) return;
    positionUs = timestamp;
    update();
}

int EventRateStrip::trackLeft() const
{
    if (!slider) return 0;
    const QStyleOptionSlider option = styleOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QPoint left(groove.x() + handle.width() / 2, 0);
    return mapFromGlobal(slider->mapToGlobal(left)).x();
}

int EventRateStrip::trackRight() const
{
    if (!slider) return width() - 1;
    const QStyleOptionSlider option = styleOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const QPoint right(groove.x() + handle.width() / 2 + groove.width() - handle.width(), 0);
    return mapFromGlobal(slider->mapToGlobal(right)).x();
}

uint64_t EventRateStrip::timeAt(int x) const
{
    const int left = trackLeft();
    const int right = trackRight();
    if (shown.isEmpty() || x <= left || right <= left) return shown.startTime();
    if (x >= right) return shown.endTime();
    const uint64_t range = shown.endTime() - shown.startTime();
    const uint64_t pixels = static_cast<uint64_t>(right - left);
    // Rounded to the nearest microsecond, as the slider rounds its values.
    return shown.startTime() + (range * static_cast<uint64_t>(x - left) + pixels / 2) / pixels;
}

int EventRateStrip::columnOf(uint64_t timestamp) const
{
    const int left = trackLeft();
    const int right = trackRight();
    if (shown.isEmpty() || timestamp <= shown.startTime() || right <= left) return left;
    if (timestamp >= shown.endTime()) return right;
    const uint64_t range = shown.endTime() - shown.startTime();
    const uint64_t pixels = static_cast<uint64_t>(right - left);
    return left + static_cast<int>(((timestamp - shown.startTime()) * pixels + range / 2) / range);
}

bool EventRateStrip::binsAt(int x, size_t& first, size_t& last) const
{
    const int left = trackLeft();
    const int right = trackRight();
    if (shown.isEmpty() || x < left || x > right) return false;
    // Column x reaches from its own time to the time of the next column.
    const uint64_t from = timeAt(x);
    const uint64_t next = x >= right ? shown.endTime() + 1 : timeAt(x + 1);
    first = shown.binOf(from);
    last = std::max(first, shown.binOf(next > from ? next - 1 : from));
    return true;
}

double EventRateStrip::rateAt(int x) const
{
    size_t first = 0;
    size_t last = 0;
    if (!binsAt(x, first, last) || first >= shown.filled()) return -1.0;
    return shown.rate(first, std::min(last, shown.filled() - 1));
}

QString EventRateStrip::textAt(int x) const
{
    if (shown.isEmpty() || x < trackLeft() || x > trackRight()) return QString();
    const QString time = QString::fromStdString(formatTimestamp(timeAt(x)));
    const double rate = rateAt(x);
    if (rate < 0) return time + "\ncounting events...";
    return time + "\n" + QLocale(QLocale::English).toString(static_cast<qlonglong>(std::llround(rate))) +
           " ev/s";
}

void EventRateStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int left = std::max(0, trackLeft());
    const int right = std::min(width() - 1, trackRight());
    if (right < left) return;
    const QRect track(left, 0, right - left + 1, height());
    painter.fillRect(track, kBackground);
    if (shown.isEmpty()) return;

    std::vector<double> rates(static_cast<size_t>(track.width()), -1.0);
    double maxRate = 0;
    for (int x = left; x <= right; ++x) {
        const double rate = rateAt(x);
        rates[static_cast<size_t>(x - left)] = rate;
        maxRate = std::max(maxRate, rate);
    }
    // Logarithmic heights: a column with any event is at least a pixel high,
    // one without is a gap.
    const double top = std::log1p(maxRate);
    const int barSpace = height() - 2;
    for (int x = left; x <= right; ++x) {
        const double rate = rates[static_cast<size_t>(x - left)];
        if (rate < 0) {
            painter.fillRect(QRect(x, 0, 1, height()), kPending);
            continue;
        }
        if (rate <= 0 || top <= 0) continue;
        const int h = std::max(1, static_cast<int>(std::lround(barSpace * std::log1p(rate) / top)));
        painter.fillRect(QRect(x, height() - h, 1, h), kBar);
    }
    const int marker = columnOf(positionUs);
    painter.fillRect(QRect(marker - 1, 0, 2, height()), kMarker);
}

void EventRateStrip::mouseMoveEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    const QString text = textAt(x);
    if (text.isEmpty()) {
        QToolTip::hideText();
    } else {
        QToolTip::showText(event->globalPosition().toPoint(), text, this, rect());
    }
    QWidget::mouseMoveEvent(event);
}

void EventRateStrip::mousePressEvent(QMouseEvent* event)
{
    const int x = event->position().toPoint().x();
    if (event->button() == Qt::LeftButton && isEnabled() && !shown.isEmpty() && x >= trackLeft() &&
        x <= trackRight()) {
        emit seekRequested(timeAt(x));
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
