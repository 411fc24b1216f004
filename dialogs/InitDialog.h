#pragma once

#include <QDialog>

namespace Ui {
class InitDialog;
}

// The start-up dialog: logo, version and notice on a frameless card with a
// drop shadow. Closes itself 2000 ms after construction, or at once by its
// close button. The 2000 ms run on a child QTimer named "timer_auto_close",
// which a test can find to stop it or to see it fire.
class InitDialog : public QDialog {
    Q_OBJECT

public:
    explicit InitDialog(QWidget* parent);
    ~InitDialog() override;

private Q_SLOTS:
    void on_btn_close_clicked();

private:
    Ui::InitDialog* ui;
};
