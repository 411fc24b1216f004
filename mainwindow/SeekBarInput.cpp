/*
 * Adds click-to-seek and wheel stepping to a QSlider through an event filter, and turns the
 * slider's step actions into seekRequested. A press on the groove jumps the handle there, then
 * replays the press at the handle's centre so that the slider starts an ordinary drag. Wheel turns
 * become triggerAction steps, which come back through actionTriggered just as key steps do.
 */
#include "mainwindow/SeekBarInput.h"

#include "widgets/sliderTravel.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QWheelEvent>

SeekBarInput::SeekBarInput(QSlider* slider) : QObject(slider), slider(slider)
{
    slider->installEventFilter(this);
    connect(slider, &QSlider::actionTriggered, this, &SeekBarInput::actionTriggered);
}

QRect SeekBarInput::handleRect() const
{
    return sliderTravel(slider).handle;
}

int SeekBarInput::valueAt(const QPoint& point) const
{
    const SliderTravel travel = sliderTravel(slider);
    // Example: travel starts at x 10 and is 200 pixels long on a 0..1000 slider; a point at x 110
    // is pixel 100, which gives value 500.
    const int pixel = (slider->orientation() == Qt::Horizontal ? point.x() : point.y()) - travel.start;
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), pixel, travel.length,
                                           travel.upsideDown);
}

bool SeekBarInput::eventFilter(QObject* watched, QEvent* event)
{
    // A disabled slider gets every event through untouched.
    if (watched == slider && slider->isEnabled()) {
        if (event->type() == QEvent::MouseButtonPress) {
            return pressOnGroove(event);
        }
        if (event->type() == QEvent::Wheel) {
            return turnWheel(event);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool SeekBarInput::pressOnGroove(QEvent* event)
{
    auto* press = static_cast<QMouseEvent*>(event);
    const QPoint point = press->position().toPoint();
    if (press->button() != Qt::LeftButton || handleRect().contains(point)) {
        return false;  // the slider's own handling
    }
    const int target = valueAt(point);
    slider->setSliderPosition(target);
    emit seekRequested(target);
    // Go on as a press on the handle, now under the pointer, so that holding
    // the button drags it. The seek was asked for above: the press itself
    // reports nothing.
    QMouseEvent onHandle(press->type(), QPointF(handleRect().center()), press->scenePosition(),
                         press->globalPosition(), press->button(), press->buttons(), press->modifiers());
    {
        // Blocked so that the replayed press emits none of the slider's signals, sliderPressed
        // among them.
        const QSignalBlocker quiet(slider);
        QCoreApplication::sendEvent(slider, &onHandle);
    }
    return true;
}

bool SeekBarInput::turnWheel(QEvent* event)
{
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    // Deltas add up across events: three touchpad deltas of 40 make 120, which is one notch; -130
    // gives -1 notch (the division truncates toward zero) and keeps -10.
    wheelRemainder += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    for (int i = 0; i < qAbs(notches); ++i) {
        slider->triggerAction(notches > 0 ? QSlider::SliderSingleStepAdd : QSlider::SliderSingleStepSub);
    }
    // Consumed, so that the slider's own wheel handling does not step a second time.
    wheel->accept();
    return true;
}

void SeekBarInput::actionTriggered(int action)
{
    // The position the action reached; the value follows right after.
    switch (action) {
        case QSlider::SliderSingleStepAdd:
        case QSlider::SliderSingleStepSub:
        case QSlider::SliderPageStepAdd:
        case QSlider::SliderPageStepSub:
        case QSlider::SliderToMinimum:
        case QSlider::SliderToMaximum:
            // A key step taken while the handle is held down is not reported; the ongoing drag
            // owns the position.
            if (!slider->isSliderDown()) {
                emit seekRequested(slider->sliderPosition());
            }
            break;
        default:
            break;  // drags and moves report through sliderMoved
    }
}
