#include "dialogs/ShadowFrame.h"

#include "widgets/makeDropShadow.h"

#include <QColor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLayout>
#include <QRect>
#include <QWidget>

#include "widgets/DesktopCompositing.h"
#include "widgets/setFrameExtents.h"
#include "widgets/setSquareCorners.h"

ShadowFrame::ShadowFrame(QWidget* window, const QList<QLayout*>& bandLayouts, const QMargins& windowMargins,
                         const QList<QWidget*>& roundedWidgets)
    : QObject(window), window(window), bandLayouts(bandLayouts), windowMargins(windowMargins)
{
    for (QLayout* layout : bandLayouts) layoutMargins.append(layout->contentsMargins());
    for (QWidget* widget : roundedWidgets) this->roundedWidgets.append(widget);
    DesktopCompositing* compositing = DesktopCompositing::instance();
    apply(compositing->composites());
    connect(compositing, &DesktopCompositing::compositingChanged, this, [this](bool composites) {
        // The card's place, read before the switch changes the window's size.
        const QRect card = this->window->geometry().marginsRemoved(band());
        apply(composites);
        if (!this->window->isVisible()) return;
        this->window->setGeometry(card.marginsAdded(band()));
    });
    window->installEventFilter(this);
}

QMargins ShadowFrame::band() const
{
    QMargins margins = window->contentsMargins();
    for (QLayout* layout : bandLayouts) margins += layout->contentsMargins();
    return margins;
}

void ShadowFrame::apply(bool composites)
{
    if (composites && !window->graphicsEffect()) {
        window->setGraphicsEffect(makeDropShadow(window));
    } else if (!composites) {
        window->setGraphicsEffect(nullptr);
    }
    window->setContentsMargins(composites ? windowMargins : QMargins());
    for (int i = 0; i < bandLayouts.size(); ++i)
        bandLayouts[i]->setContentsMargins(composites ? layoutMargins[i] : QMargins());
    for (QWidget* widget : roundedWidgets) {
        if (widget) setSquareCorners(widget, !composites);
    }
    // Without a band the window is no wider than its narrowest layout and no
    // larger than its layout allows: room beside a fixed-width part (a
    // title bar) would show as a transparent strip of its own.
    QLayout* outer = bandLayouts.first();
    outer->activate();  // the window's minimum size follows the new margins now
    QSize size = window->size().boundedTo(outer->maximumSize());
    if (!composites) size.setWidth(outer->minimumSize().width());
    window->resize(size);
    setFrameExtents(window, band());
}

bool ShadowFrame::eventFilter(QObject* watched, QEvent* event)
{
    // The native window exists once the dialog is shown, before it is mapped.
    if (watched == window && event->type() == QEvent::Show) setFrameExtents(window, band());
    return QObject::eventFilter(watched, event);
}
