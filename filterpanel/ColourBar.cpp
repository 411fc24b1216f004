/*
 * Draws a vertical colour-map legend. setScale() stores the map, the signedness and the end
 * labels, and repaints only when one of them changes. paintEvent() draws the bar row by row from
 * the colour table, with the labels above and below it.
 */
#include "filterpanel/ColourBar.h"

#include <QPainter>

#include "render/colourMaps.h"

ColourBar::ColourBar(QWidget* parent) : QWidget(parent)
{
    setObjectName("colourBar");
    // Mouse events pass through to the widgets beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedWidth(64);
}

void ColourBar::setScale(render::ColourMap newMap, bool newSigned, const QString& newTop,
                         const QString& newBottom)
{
    if (newMap == map && newSigned == signedValues && newTop == top && newBottom == bottom) return;
    map = newMap;
    signedValues = newSigned;
    top = newTop;
    bottom = newBottom;
    update();
}

void ColourBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 160));
    const int textHeight = fontMetrics().height();
    // Leaves textHeight + 6 pixels above and below for the labels. A widget too short for that
    // gives a bar with no rows, and only the labels are drawn.
    const QRect bar(8, textHeight + 6, 16, height() - 2 * textHeight - 12);
    const render::ColourTable& table = render::colourTable(map, signedValues);
    for (int y = 0; y < bar.height(); ++y) {
        // Row 0 takes entry 255 and the last row takes entry 0, so high values are at the top.
        // With a 101-row bar, row 50 gives 255 - 12750/100 = 128. The max() keeps the divisor at 1
        // or more for a one-row bar.
        const int index = 255 - (y * 255) / std::max(bar.height() - 1, 1);
        const render::PixelColour& c = table[size_t(index)];
        p.setPen(QColor(c.red, c.green, c.blue));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    p.setPen(Qt::white);
    p.drawText(QRect(0, 2, width(), textHeight), Qt::AlignCenter, top);
    p.drawText(QRect(0, height() - textHeight - 2, width(), textHeight), Qt::AlignCenter, bottom);
}
