#pragma once

#include <QObject>
#include <QPoint>

class QSlider;

// Makes a QSlider seek the way people expect of a media player's seek bar.
//
// - A left click on the groove moves the handle under the pointer and asks
//   for a seek there; holding the button on, the user drags the handle from
//   there as after a press on the handle itself.
// - A press on the handle and its drag stay the slider's own (sliderPressed,
//   sliderMoved).
// - Keys step by the slider's singleStep and pageStep (also Home and End),
//   one wheel notch by one singleStep; each asks for a seek to the new
//   position.
//
// It watches the slider as an event filter and is its child.
class SeekBarInput : public QObject {
    Q_OBJECT

public:
    explicit SeekBarInput(QSlider* slider);

    // The slider value under a point of the slider, as a drag of the
    // handle's centre to that point would give.
    int valueAt(const QPoint& point) const;

Q_SIGNALS:
    // The user moved the handle by a click on the groove, a key or the wheel.
    void seekRequested(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect handleRect() const;
    bool pressOnGroove(QEvent* event);
    bool turnWheel(QEvent* event);
    void actionTriggered(int action);

    QSlider* slider;
    int wheelRemainder = 0;  // angle delta not yet turned into whole steps
};
