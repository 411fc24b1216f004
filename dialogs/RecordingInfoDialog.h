#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "orvane/driver.h"

class QPlainTextEdit;
class QPushButton;
class QThread;
struct RecordingSummary;

// File > Recording information: what the open recording holds (file, size,
// encoding, geometry, header, times, event count and rates), or the camera
// description of a live camera. Not modal: playback goes on behind it.
//
// The figures of a recording are taken by a reader of their own on a worker
// thread; the dialog shows the file's name and size at once and the rest
// when the pass ends. Closing the dialog stops the pass.
class RecordingInfoDialog : public QDialog {
    Q_OBJECT

public:
    // For the recording at path (absolute).
    RecordingInfoDialog(const QString& path, QWidget* parent);
    // For a live camera.
    RecordingInfoDialog(const orvane::CameraDescription& camera, QWidget* parent);
    // With nothing open.
    explicit RecordingInfoDialog(QWidget* parent);
    ~RecordingInfoDialog() override;

    // The text shown (and copied).
    QString text() const;
    // True once every figure is shown.
    bool isComplete() const { return complete; }

    // For tests only: called on the worker thread before the pass, with the
    // pass's cancel flag, so that a test can hold the pass until it has
    // closed the dialog. Applies to dialogs built after this call; none by
    // default.
    using PassGateForTests = std::function<void(const std::atomic<bool>& cancelled)>;
    static void setPassGateForTests(PassGateForTests gate);

Q_SIGNALS:
    void completed();

public Q_SLOTS:
    void copyToClipboard();

private:
    void build(const QString& title);
    void showSummary(const RecordingSummary& summary);
    void setLines(const QStringList& lines);

    QString path;
    QPlainTextEdit* view = nullptr;
    QPushButton* copyButton = nullptr;
    QThread* worker = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel;
    bool complete = false;
};
