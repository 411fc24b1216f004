#pragma once

class QWidget;

// Switches the rounded corners of `widget`'s style sheet to square ones and
// back: with `square` every border radius of the sheet becomes 0px, without
// it the sheet returns to what it was before the first switch. Used while a
// frameless window shows no translucent corners (maximised, or on a desktop
// that does not composite).
void setSquareCorners(QWidget* widget, bool square);
