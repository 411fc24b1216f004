// Busy indicator: a frameless, transparent modal dialog with an animation,
// shown over a widget while a blocking task runs on a WorkerThread.
#pragma once

#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QMovie;
class QShowEvent;

namespace Ui {
class WaitingWin;
}

class WaitingWin : public QDialog {
    Q_OBJECT

public:
    explicit WaitingWin(QWidget* anchor);
    ~WaitingWin() override;

    WaitingWin(const WaitingWin&) = delete;
    WaitingWin& operator=(const WaitingWin&) = delete;

protected:
    void showEvent(QShowEvent* event) override;
    // The user cannot dismiss the indicator: the task behind it may use the
    // caller's local data, so only the program closes it (through close()).
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Ui::WaitingWin* ui;
    QMovie* movie;          // the animation, owned
    QWidget* anchorWidget;  // centred over this widget when shown; may be null
};
