#include "display/ShowImageForm.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QResizeEvent>

#include "display/CustomGraphicsView.h"
#include "display/ui_ShowImageForm.h"
#include "render/formatTimestamp.h"

ShowImageForm::ShowImageForm(QWidget* parent)
    : QWidget(parent), ui(new Ui::ShowImageForm), imageWidth(1280), imageHeight(720)
{
    ui->setupUi(this);

    view = new CustomGraphicsView(this);
    ui->verticalLayout->addWidget(view);

    scene = new QGraphicsScene(this);
    view->setScene(scene);

    pixmap = QPixmap(imageWidth, imageHeight);
    pixmap.fill(Qt::black);
    pixmapItem = scene->addPixmap(pixmap);
    scene->setSceneRect(pixmapItem->boundingRect());

    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    if (parent) view->resize(parent->width(), parent->height());

    ui->gridLayout_3->setAlignment(ui->horizontalLayout, Qt::AlignCenter);
}

ShowImageForm::~ShowImageForm()
{
    delete ui;
}

void ShowImageForm::setShowTitleInfo(bool en)
{
    if (en) {
        ui->frame_show_play_info->show();
        showTimeStamp(0);
    } else {
        showTimeStamp(0);
        ui->label_show_camera_info->setText(QString());
        ui->label_show_camera_info->setToolTip(QString());
        ui->frame_show_play_info->hide();
    }
}

void ShowImageForm::showPixMap(QPixmap& newPixmap)
{
    const bool resized = !newPixmap.isNull() && newPixmap.size() != pixmap.size();
    pixmap = newPixmap;
    pixmapItem->setPixmap(pixmap);
    if (resized) {
        // A recording of another size: the scene is the image, fitted anew
        // at its own aspect (the zoom starts over).
        scene->setSceneRect(pixmapItem->boundingRect());
        view->fitToView();
        placeCaptionBar();
    }
}

void ShowImageForm::showCameraSerial(QString str)
{
    // The label is 100 px wide, and wider where a serial of up to eight
    // characters needs it, so that none is cut. A longer serial is elided to
    // the width of its first eight characters; the tooltip holds it whole.
    ui->label_show_play_text->setText(QStringLiteral("Camera: "));
    showCaptionName(str, 8);
}

void ShowImageForm::showSourceName(QString str)
{
    // A network stream: its address, under a title that does not call it a
    // camera.
    ui->label_show_play_text->setText(tr("Stream: "));
    showCaptionName(str, 24);
}

void ShowImageForm::showCaptionName(const QString& str, int fullCharacters)
{
    QLabel* label = ui->label_show_camera_info;
    label->ensurePolished();
    const QFontMetrics metrics(label->font());
    const int kPadding = 4;
    const int fitting = metrics.horizontalAdvance(str.left(fullCharacters)) + kPadding;
    const int width = qMax(kCameraLabelWidth, fitting);
    label->setMinimumWidth(width);
    label->setMaximumWidth(width);
    label->setText(str.size() <= fullCharacters ? str
                                                : metrics.elidedText(str, Qt::ElideMiddle, width - kPadding));
    label->setToolTip(str);
}

void ShowImageForm::showTimeStamp(uint64_t timestamp_us)
{
    ui->label_show_timestamp_info->setText(QString::fromStdString(formatTimestamp(timestamp_us)));
}

void ShowImageForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // On first show the form gets its resize before the view gets its own, so
    // the view's viewport still has its initial size: deliver the view's
    // pending resize first, so that the fit uses the real size.
    layout()->activate();
    if (view->testAttribute(Qt::WA_PendingResizeEvent)) {
        view->setAttribute(Qt::WA_PendingResizeEvent, false);
        QResizeEvent pending(view->size(), QSize());
        QCoreApplication::sendEvent(view, &pending);
    }
    if (!pixmap.isNull()) view->fitInView(pixmapItem, Qt::KeepAspectRatio);
    placeCaptionBar();
}

void ShowImageForm::placeCaptionBar()
{
    // The caption bar is exactly as wide as the displayed image, centred.
    const QTransform transform = view->transform();
    const int barWidth = static_cast<int>(view->sceneRect().width() * transform.m11());
    // The maximum width keeps the bar at that width when the layout runs again
    // (a new time text re-lays the form out).
    ui->frame_show_play_info->setMaximumWidth(qMax(barWidth, 0));
    ui->frame_show_play_info->resize(barWidth, 40);
    ui->frame_show_play_info->move((width() - barWidth) / 2, ui->frame_show_play_info->y());
}
