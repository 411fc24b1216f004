#pragma once

#include <cstdint>

#include <QPixmap>
#include <QString>
#include <QWidget>

class CustomGraphicsView;
class QGraphicsPixmapItem;
class QGraphicsScene;

namespace Ui {
class ShowImageForm;
}

// The image view: a caption bar ("Camera: " serial " | Time: " time) above a
// graphics view that shows the current frame fitted into the available space.
class ShowImageForm : public QWidget {
    Q_OBJECT

public:
    explicit ShowImageForm(QWidget* parent = nullptr);
    ~ShowImageForm() override;

    CustomGraphicsView* graphicsView() const { return view; }
    // The frame shown, at its own size (not the view's zoom); null before
    // the first frame.
    const QPixmap& shownPixmap() const { return pixmap; }

public Q_SLOTS:
    void setShowTitleInfo(bool en);
    void showPixMap(QPixmap& pixmap);
    void showCameraSerial(QString str);
    // A network stream's "host:port" (or socket path): up to 24 characters shown whole.
    void showSourceName(QString str);
    void showTimeStamp(uint64_t timestamp_us);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The caption's source label: whole up to fullCharacters, elided beyond (its tooltip holds it whole).
    void showCaptionName(const QString& str, int fullCharacters);
    // The caption bar as wide as the displayed image, centred.
    void placeCaptionBar();

    static constexpr int kCameraLabelWidth = 100;  // the serial label's width at least

    Ui::ShowImageForm* ui;
    QGraphicsScene* scene;
    QGraphicsPixmapItem* pixmapItem;
    CustomGraphicsView* view;
    QPixmap pixmap;
    int imageWidth;
    int imageHeight;
};
