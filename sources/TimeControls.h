#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

#include "render/frameTiming.h"

class QComboBox;

// The playback speed and accumulation time of recordings, chosen in two
// combo boxes of the control bar (and with the keys [ and ]).
//
// Frames keep coming once per frame period; at speed s a frame advances the
// recording by s periods and shows the events of its accumulation window.
// The choice stays when another recording is opened. Live cameras show every
// event as it comes: the boxes are disabled for them.
class TimeControls : public QObject {
    Q_OBJECT

public:
    TimeControls(QComboBox* speedBox, QComboBox* accumulationBox, uint64_t framePeriodUs, QObject* parent);

    render::Speed speed() const;
    // render::kAutoAccumulation or a window in microseconds.
    uint64_t accumulationSetting() const;
    // The recording time one frame advances, and the window a frame shows.
    uint64_t frameSpanUs() const;
    uint64_t accumulationUs() const;
    // "" at 1x, otherwise the speed as the user chose it ("1/10x").
    QString speedSuffix() const;

    // For recordings only.
    void setEnabled(bool enabled);

public Q_SLOTS:
    // One choice slower or faster; nothing at either end or while disabled.
    void slower();
    void faster();

Q_SIGNALS:
    void changed();

private:
    void step(int by);

    QComboBox* speedBox;
    QComboBox* accumulationBox;
    uint64_t periodUs;
};
