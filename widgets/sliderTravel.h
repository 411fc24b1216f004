#pragma once

#include <QRect>

class QSlider;

// Where a slider's values lie on it, as its style paints it: the handle's
// centre travels from `start` (the minimum) over `length` pixels (to the
// maximum) along the slider's direction, in the slider's coordinates.
struct SliderTravel {
    int start;
    int length;
    bool upsideDown;  // the maximum comes first
    QRect handle;     // where the handle is now
};

SliderTravel sliderTravel(const QSlider* slider);
