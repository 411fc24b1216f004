// Shared pieces of the tests that drive the real main window: access to the
// members the tests check, menu entries, answering the file dialogs and the
// camera list, and a capture of the debug log.
#pragma once

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <mutex>
#include <vector>

#include "../dialogs/modalDialogs.h"
#include "dialogs/CamerasList.h"
#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "mainwindow/MainWidget.h"
#include "platform/SettingsStore.h"
#include "support/MainWidgetAccess.h"

namespace viewer {

template <typename T>
T* child(MainWidget& w, const char* name)
{
    T* found = w.findChild<T*>(name);
    if (found == nullptr) {
        qFatal("no child %s", name);
    }
    return found;
}

inline QPushButton* button(MainWidget& w, const char* name)
{
    return child<QPushButton>(w, name);
}
inline QSlider* slider(MainWidget& w)
{
    return child<QSlider>(w, "slider_time");
}
inline QString timeText(MainWidget& w)
{
    return child<QLabel>(w, "label_time")->text();
}

// Triggers the entry with that text in the menu of that title-bar button.
inline bool trigger(MainWidget& w, const char* menuButton, const QString& text)
{
    QMenu* menu = button(w, menuButton)->menu();
    if (menu == nullptr) {
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->text() == text) {
            action->trigger();
            return true;
        }
    }
    return false;
}

// What a file dialog showed when it was answered.
struct FileDialogSeen {
    bool shown = false;
    QString caption;
    QString directory;
    QStringList selected;  // the proposed file, as the dialog selected it
    QStringList filters;
};

// Answers the next file dialog with path, or cancels it for an empty path.
inline std::shared_ptr<FileDialogSeen> answerFileDialog(const QString& path)
{
    auto seen = std::make_shared<FileDialogSeen>();
    modal::whenShown<QFileDialog>([seen, path](QFileDialog* dialog) {
        seen->shown = true;
        seen->caption = dialog->windowTitle();
        seen->directory = dialog->directory().absolutePath();
        seen->selected = dialog->selectedFiles();
        seen->filters = dialog->nameFilters();
        if (path.isEmpty()) {
            dialog->reject();
        } else {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        }
        return true;
    });
    return seen;
}

// Answers the camera list: picks that row and presses "Open", or presses
// "Close" for row -1.
inline std::shared_ptr<QStringList> answerCamerasList(int row)
{
    auto rows = std::make_shared<QStringList>();
    modal::whenShown<CamerasList>([rows, row](CamerasList* dialog) {
        auto* list = dialog->findChild<QListWidget*>("listWidget_cameras");
        for (int i = 0; i < list->count(); ++i) {
            rows->append(list->item(i)->text());
        }
        if (row < 0) {
            dialog->findChild<QPushButton*>("pb_close")->click();
        } else {
            list->setCurrentRow(row);
            dialog->findChild<QPushButton*>("pb_open")->click();
        }
        return true;
    });
    return rows;
}

// The frame the image view shows now.
inline QImage shownFrame(MainWidget& w)
{
    ShowImageForm* view = MainWidgetAccess::imageView(w);
    for (QGraphicsItem* item : view->graphicsView()->scene()->items()) {
        if (auto* pixmapItem = dynamic_cast<QGraphicsPixmapItem*>(item)) {
            return pixmapItem->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
        }
    }
    return QImage();
}

// Watches the frames as they are handed to the view (after each emission of
// a signal that follows the hand-off) and tells whether one of them matched.
class FrameWatch {
public:
    template <typename Signal>
    FrameWatch(MainWidget& w, Signal signal, std::function<bool(const QImage&)> matches)
    {
        QObject::connect(&w, signal, &context, [this, &w, matches]() {
            if (seen) {
                return;  // one match is enough; keep later hand-offs cheap
            }
            const QImage frame = shownFrame(w);
            if (!frame.isNull() && matches(frame)) {
                seen = true;
            }
        });
    }
    bool seen = false;

private:
    QObject context;
};

// A live frame (toShowCameraTimestamp follows each live hand-off) that shows
// that colour at (x, y).
class LivePixelWatch : public FrameWatch {
public:
    LivePixelWatch(MainWidget& w, int x, int y, const QColor& colour)
        : FrameWatch(w, &MainWidget::toShowCameraTimestamp,
                     [x, y, colour](const QImage& frame) { return frame.pixel(x, y) == colour.rgb(); })
    {
    }
};

// Colours of the canvas as they appear on screen.
inline const QColor kBackground(0x70, 0x70, 0x70);
inline const QColor kOn(0xB4, 0xBC, 0xBF);
inline const QColor kOff(0x33, 0x3D, 0x40);

// Number of pixels of the frame (as shownFrame gives it) in that colour.
inline int countPixels(const QImage& frame, const QColor& colour)
{
    const uchar r = uchar(colour.red());
    const uchar g = uchar(colour.green());
    const uchar b = uchar(colour.blue());
    int count = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const uchar* p = frame.constScanLine(y);
        for (int x = 0; x < frame.width(); ++x, p += 3) {
            count += (p[0] == r && p[1] == g && p[2] == b) ? 1 : 0;
        }
    }
    return count;
}

// Collects the debug log while it exists.
class LogCapture {
public:
    LogCapture()
    {
        current() = this;
        previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        current() = nullptr;
    }
    QStringList lines()
    {
        std::lock_guard<std::mutex> locker(mutex);
        return captured;
    }
    bool contains(const QString& line) { return lines().contains(line); }
    int count(const QString& line) { return lines().count(line); }

private:
    static LogCapture*& current()
    {
        static LogCapture* capture = nullptr;
        return capture;
    }
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (LogCapture* capture = current()) {
            std::lock_guard<std::mutex> locker(capture->mutex);
            capture->captured.append(message);
            if (capture->previous) {
                capture->previous(type, context, message);
            }
        }
    }
    QtMessageHandler previous = nullptr;
    std::mutex mutex;  // messages come from several threads
    QStringList captured;
};

// Events at one pixel every `stepUs` from `start` for `count` events, with
// alternating polarity.
inline std::vector<orvane::Event2D> evenEvents(uint64_t start, uint64_t stepUs, int count, uint16_t x = 10,
                                               uint16_t y = 10)
{
    std::vector<orvane::Event2D> events;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        events.emplace_back(static_cast<uint16_t>(x + i % 100), y, static_cast<uint8_t>(i % 2),
                            start + static_cast<uint64_t>(i) * stepUs);
    }
    return events;
}

}  // namespace viewer
