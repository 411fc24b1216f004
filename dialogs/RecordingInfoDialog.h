#pragma once

#include <QDialog>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "formats/openRecording.h"
#include "orvane/driver.h"

class QComboBox;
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
//
// An AEDAT 4 recording with several event streams shows them in a list
// ("Event stream"); choosing another one asks for the recording to be opened
// on it (streamChosen) and takes the figures of that stream.
class RecordingInfoDialog : public QDialog {
    Q_OBJECT

public:
    // For the recording at path (absolute), opened with options.
    RecordingInfoDialog(const QString& path, const orvane::formats::OpenOptions& options, QWidget* parent);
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
    // The user chose the AEDAT 4 event stream of that id in the list.
    void streamChosen(int stream);

public Q_SLOTS:
    void copyToClipboard();

private:
    void build(const QString& title);
    // Starts the pass over the recording (stopping one that runs).
    void startPass();
    void stopPass();
    void showSummary(const RecordingSummary& summary);
    void chooseStream(int index);
    void setLines(const QStringList& lines);

    QString path;
    orvane::formats::OpenOptions options;
    QPlainTextEdit* view = nullptr;
    QWidget* streamRow = nullptr;
    QComboBox* streamList = nullptr;
    int shownStream = -1;  // the event stream whose figures are shown
    QPushButton* copyButton = nullptr;
    QThread* worker = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel;
    bool complete = false;
};
