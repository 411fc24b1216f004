#include "mainwindow/SeekBarInput.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>

SeekBarInput::SeekBarInput(QSlider* slider) : QObject(slider), slider(slider)
{
    slider->installEventFilter(this);
    connect(slider, &QSlider::actionTriggered, this, &SeekBarInput::actionTriggered);
}

namespace {

// The slider's own style option, as it paints itself with it.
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

QRect SeekBarInput::handleRect() const
{
    const QStyleOptionSlider option = styleOption(slider);
    return slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
}

int SeekBarInput::valueAt(const QPoint& point) const
{
    const QStyleOptionSlider option = styleOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = handleRect();
    const bool horizontal = slider->orientation() == Qt::Horizontal;
    const int pixel = horizontal ? point.x() - groove.x() - handle.width() / 2
                                 : point.y() - groove.y() - handle.height() / 2;
    const int span = horizontal ? groove.width() - handle.width() : groove.height() - handle.height();
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), pixel, span,
                                           option.upsideDown);
}

bool SeekBarInput::eventFilter(QObject* watched, QEvent* event)
{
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
        const QSignalBlocker quiet(slider);
        QCoreApplication::sendEvent(slider, &onHandle);
    }
    return true;
}

bool SeekBarInput::turnWheel(QEvent* event)
{
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    wheelRemainder += delta.y() != 0 ? delta.y() : delta.x();
    const int notches = wheelRemainder / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder -= notches * QWheelEvent::DefaultDeltasPerStep;
    for (int i = 0; i < qAbs(notches); ++i) {
        slider->triggerAction(notches > 0 ? QSlider::SliderSingleStepAdd : QSlider::SliderSingleStepSub);
    }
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
            if (!slider->isSliderDown()) {
                emit seekRequested(slider->sliderPosition());
            }
            break;
        default:
            break;  // drags and moves report through sliderMoved
    }
}
