/*
 * Shows a plain-text message centred near the top of its parent and hides it after kShownMs
 * through a single-shot timer, which each new notice restarts. The label filters its parent's
 * events, so a parent resize while the notice shows re-centres it through place().
 */
#include "mainwindow/NoticeLabel.h"

#include <QEvent>
#include <QTimer>

NoticeLabel::NoticeLabel(QWidget* parent) : QLabel(parent), hideTimer(new QTimer(this))
{
    setObjectName("label_notice");
    setAlignment(Qt::AlignCenter);
    setWordWrap(false);
    setTextFormat(Qt::PlainText);
    // Clicks pass through to the widget below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setStyleSheet(
        "QLabel#label_notice{background:rgba(0,75,106,225); color:#FFFFFF; "
        "border-radius:6px; padding:8px 16px; font-size:14px;}");
    hideTimer->setSingleShot(true);
    connect(hideTimer, &QTimer::timeout, this, &QWidget::hide);
    parent->installEventFilter(this);
    hide();
}

void NoticeLabel::showNotice(const QString& text)
{
    setText(text);
    setToolTip(text);
    place();
    raise();
    show();
    hideTimer->start(kShownMs);
}

bool NoticeLabel::eventFilter(QObject* watched, QEvent* event)
{
    // Only a visible notice is re-placed, because showNotice places it again anyway before showing
    // it. The event itself is never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QLabel::eventFilter(watched, event);
}

void NoticeLabel::place()
{
    const int kTop = 56;  // below the caption bar
    const QWidget* area = parentWidget();
    adjustSize();
    // The notice is at least 20 pixels narrower than the parent. For example, a parent 300 wide
    // with a hint of 400 gives width 280, placed at x = 10. qMax keeps the width at 0 or more when
    // the parent is under 20 wide.
    const int width = qMin(sizeHint().width(), area->width() - 20);
    resize(qMax(width, 0), sizeHint().height());
    move((area->width() - this->width()) / 2, kTop);
}
