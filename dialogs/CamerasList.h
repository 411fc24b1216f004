// Camera selection dialog: lists the serials of the connected cameras and
// returns the one the user picked.
#pragma once

#include <QDialog>
#include <QPoint>
#include <QString>

#include <vector>

#include <orvane/driver.h>

#include "widgets/FramelessWindowFrame.h"

class QMouseEvent;
class QShowEvent;

namespace Ui {
class CamerasList;
}

class CamerasList : public QDialog {
    Q_OBJECT

public:
    CamerasList(const std::vector<orvane::CameraDescription>& cameras, QWidget* anchor);
    ~CamerasList() override;

    CamerasList(const CamerasList&) = delete;
    CamerasList& operator=(const CamerasList&) = delete;

    // The serial of the current row; false (serial unchanged) when no row is current.
    bool selectedSerial(QString& serial);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private slots:
    void accept() override;
    void on_pb_win_close_clicked();

private:
    Ui::CamerasList* ui;
    QWidget* anchorWidget;  // centred over this widget when shown; may be null
    // Moves the dialog by its title bar.
    FramelessWindowFrame frame;

    bool titleBarContains(const QPoint& point) const;
};
