#pragma once

#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>

class QLayout;
class QWidget;

// The drop shadow of a frameless dialog and the transparent band that holds
// it, kept in step with the desktop: while it composites the dialog has the
// shadow effect, its band (the window's contents margins plus those of its
// layouts) and its rounded corners; while it does not, none of them, so
// it shows as a plain rectangle instead of a black frame. The band is the
// window's own contents margins plus the margins of the layouts between the
// window's edge and the visible card (outermost first). A compositor that
// starts or stops later is followed, with the visible card kept in place.
// The window manager learns where the card lies (setFrameExtents) each time
// the dialog is shown. Lives as a child of the dialog.
class ShadowFrame : public QObject {
    Q_OBJECT

public:
    ShadowFrame(QWidget* window, const QList<QLayout*>& bandLayouts, const QMargins& windowMargins,
                const QList<QWidget*>& roundedWidgets);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(bool composites);
    QMargins band() const;

    QWidget* window;
    QList<QLayout*> bandLayouts;
    QList<QMargins> layoutMargins;  // their margins while there is a band
    QMargins windowMargins;
    QList<QPointer<QWidget>> roundedWidgets;
};
