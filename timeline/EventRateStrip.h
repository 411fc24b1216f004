#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "timeline/EventRateBins.h"

class QSlider;

// The event rate of a recording drawn along the seek slider: one bar per
// pixel column, its height the logarithm of the rate in that column, so that
// quiet parts stay visible beside bursts. Columns without events are gaps;
// columns not counted yet are left blank. A line marks the current position.
//
// The columns line up with the travel of the slider's handle centre, so that
// a point of the strip and the point of the slider above or below it mean the
// same time. Hovering shows the time and the rate under the pointer; a left
// click asks for a seek there.
class EventRateStrip : public QWidget {
    Q_OBJECT

public:
    explicit EventRateStrip(QWidget* parent = nullptr);

    // The slider whose handle travel the columns follow.
    void alignWith(QSlider* slider);
    void setBins(const EventRateBins& bins);
    const EventRateBins& bins() const { return shown; }
    void setPosition(uint64_t timestamp);
    uint64_t position() const { return positionUs; }

    // The pixel range of the time axis in the strip, first and last column
    // included: the start of the recording at trackLeft(), its end at
    // trackRight().
    int trackLeft() const;
    int trackRight() const;
    // The time at a column of the strip and the column of a time.
    uint64_t timeAt(int x) const;
    int columnOf(uint64_t timestamp) const;
    // Events per second in the column at x; negative while it is not counted.
    double rateAt(int x) const;
    // The hover text at x: time, then the event rate.
    QString textAt(int x) const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void seekRequested(quint64 timestamp);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // The first and last column of the time axis.
    struct Track {
        int left;
        int right;
        bool operator==(const Track& o) const { return left == o.left && right == o.right; }
    };
    Track track() const;
    uint64_t timeAt(int x, const Track& t) const;
    int columnOf(uint64_t timestamp, const Track& t) const;
    double rateAt(int x, const Track& t) const;

    EventRateBins shown;
    uint64_t positionUs = 0;
    QPointer<QSlider> slider;
    // The rate of each column of the track as last painted (-1: not counted
    // yet), kept until the bins or the track change.
    std::vector<double> columnRates;
    Track ratesTrack{0, -1};
};
