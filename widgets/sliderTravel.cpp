/*
 * Turns the groove and handle rectangles from the slider's style into the range its handle's
 * centre travels.
 */
#include "widgets/sliderTravel.h"

#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>

SliderTravel sliderTravel(const QSlider* slider)
{
    // The slider's own style option, as it paints itself with it.
    struct Options : QSlider {
        using QSlider::initStyleOption;
    };
    QStyleOptionSlider option;
    (slider->*&Options::initStyleOption)(&option);
    QStyle* style = slider->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    // Example: groove x 10, width 200, handle width 20 give start 20 and length 180, so the centre
    // spans 20 to 200.
    if (slider->orientation() == Qt::Horizontal)
        return {groove.x() + handle.width() / 2, groove.width() - handle.width(), option.upsideDown, handle};
    return {groove.y() + handle.height() / 2, groove.height() - handle.height(), option.upsideDown, handle};
}
