#pragma once

#include <QLabel>

class QTimer;

// A short message that floats over the top of a widget (the image view) and
// goes away by itself after a few seconds. It is not modal: the window goes
// on taking input while it shows.
class NoticeLabel : public QLabel {
    Q_OBJECT

public:
    explicit NoticeLabel(QWidget* parent);

    static constexpr int kShownMs = 8000;

public Q_SLOTS:
    // Shows the text centred at the top of the parent, for kShownMs.
    void showNotice(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();

    QTimer* hideTimer;
};
