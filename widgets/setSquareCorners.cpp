/*
 * Keeps the widget's original sheet in a dynamic property at the first squaring, and derives both
 * the squared and the restored sheet from that copy.
 */
#include "widgets/setSquareCorners.h"

#include <QRegularExpression>
#include <QVariant>
#include <QWidget>

namespace {
// The sheet as it was before the corners were first made square.
const char kRoundedSheet[] = "orvaneRoundedStyleSheet";
}  // namespace

void setSquareCorners(QWidget* widget, bool square)
{
    QVariant rounded = widget->property(kRoundedSheet);
    // Never squared: unsquaring has nothing to restore.
    if (!rounded.isValid()) {
        if (!square) return;
        rounded = widget->styleSheet();
        widget->setProperty(kRoundedSheet, rounded);
    }
    QString sheet = rounded.toString();
    if (square) {
        // Matches border-radius and its variants such as border-top-left-radius, each value up to
        // ; or }.
        static const QRegularExpression radius(QStringLiteral("(border(?:-[a-z]+)*-radius)\\s*:\\s*[^;}]*"));
        sheet.replace(radius, QStringLiteral("\\1:0px"));
    }
    // Skips setStyleSheet when the sheet is unchanged.
    if (sheet != widget->styleSheet()) widget->setStyleSheet(sheet);
}
