#include "dialogs/CamerasList.h"

#include "dialogs/ui_CamerasList.h"

#include "widgets/screenUtils.h"

#include <QColor>
#include <QDebug>
#include <QPushButton>

#include <QMouseEvent>
#include <QShowEvent>
#include "dialogs/ShadowFrame.h"

CamerasList::CamerasList(const std::vector<orvane::CameraDescription>& cameras, QWidget* anchor)
    : QDialog(nullptr), ui(new Ui::CamerasList), anchorWidget(anchor), frame(this, 0)
{
    ui->setupUi(this);
    // Dragged by its title bar, with any button; it has no resize regions.
    frame.setMoveArea([this](const QPoint& p) { return titleBarContains(p); });
    frame.setAnyButtonMoves(true);

    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);

    // Shadow and rounded corners where the desktop composites. The frame
    // paints nothing of its own: the band is the margin of both layouts
    // around the title bar and the list.
    new ShadowFrame(this, {ui->gridLayout_3, ui->gridLayout_4}, QMargins(),
                    {this, ui->frame, ui->widget_title_bar, ui->frame_2});
    // Buttons in the title bar take no keyboard focus.
    for (QPushButton* button : ui->widget_title_bar->findChildren<QPushButton*>())
        button->setFocusPolicy(Qt::NoFocus);

    // The buttons' row is exactly as wide as the list and centred like it
    // (the list stops at its maximum width), so that "Open" ends where the
    // list ends instead of running past it.
    const int listWidth = ui->listWidget_cameras->maximumWidth();
    const int buttonsWidth = ui->pb_close->minimumWidth() + ui->horizontalSpacer_middle->sizeHint().width() +
                             ui->pb_open->minimumWidth();
    ui->horizontalSpacer_left->changeSize(listWidth - buttonsWidth, 20, QSizePolicy::Fixed,
                                          QSizePolicy::Minimum);
    ui->gridLayout_2->setAlignment(ui->horizontalLayout_2, Qt::AlignHCenter);

    connect(ui->pb_open, &QPushButton::clicked, this, &CamerasList::accept);
    connect(ui->pb_close, &QPushButton::clicked, this, &CamerasList::reject);
    connect(ui->listWidget_cameras, &QListWidget::itemDoubleClicked, this, &CamerasList::accept);

    for (const orvane::CameraDescription& description : cameras) {
        ui->listWidget_cameras->addItem(QString::fromStdString(description.serial));
    }
    ui->listWidget_cameras->setCurrentRow(0);
}

CamerasList::~CamerasList()
{
    delete ui;
}

bool CamerasList::selectedSerial(QString& serial)
{
    QListWidgetItem* item = ui->listWidget_cameras->currentItem();
    if (ui->listWidget_cameras->currentRow() < 0 || item == nullptr) {
        return false;
    }
    serial = item->text();
    return true;
}

bool CamerasList::titleBarContains(const QPoint& point) const
{
    // The title bar sits inside the frame; compare in the dialog's coordinates.
    return QRect(ui->widget_title_bar->mapTo(this, QPoint(0, 0)), ui->widget_title_bar->size())
        .contains(point);
}

void CamerasList::mousePressEvent(QMouseEvent* event)
{
    if (titleBarContains(event->position().toPoint())) qDebug() << "start move.";
    frame.handle(event);
    QDialog::mousePressEvent(event);
}

void CamerasList::mouseReleaseEvent(QMouseEvent* event)
{
    frame.handle(event);
    QDialog::mouseReleaseEvent(event);
}

void CamerasList::mouseMoveEvent(QMouseEvent* event)
{
    frame.handle(event);
    QDialog::mouseMoveEvent(event);
}

void CamerasList::showEvent(QShowEvent* event)
{
    Q_UNUSED(event);
    if (anchorWidget == nullptr) {
        return;
    }
    qDebug() << "globalPos: " << anchorWidget->mapToGlobal(QPoint(0, 0));
    centerOverWidget(this, anchorWidget);
    qDebug() << anchorWidget->geometry();
    qDebug() << geometry();
    qDebug() << "QPoint: " << pos();
}

void CamerasList::accept()
{
    QDialog::accept();
}

void CamerasList::on_pb_win_close_clicked()
{
    close();
}
