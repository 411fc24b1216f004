#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>

#include "formats/openRecording.h"
#include "render/renderRecording.h"

class VideoExportJob;

namespace Ui {
class ExportVideoDialog;
}

// File > Export video: the time range, the output file, frames per second,
// speed and accumulation, then a progress bar while the render runs on a
// worker thread (VideoExportJob). The dialog is not modal: the viewer stays
// usable during an export. Cancel stops the render and removes the partial
// file; a failure is shown in the dialog (and logged by the job).
class ExportVideoDialog : public QDialog {
    Q_OBJECT

public:
    explicit ExportVideoDialog(QWidget* parent = nullptr);
    ~ExportVideoDialog() override;
    ExportVideoDialog(const ExportVideoDialog&) = delete;
    ExportVideoDialog& operator=(const ExportVideoDialog&) = delete;

    // Fills the dialog for a recording whose events lie in [startUs, endUs]:
    // the range is the whole recording, or the current position to the end
    // when playback has left the start; the output is the recording's name
    // with the video extension, beside it. The recording is read with
    // options (an AEDAT 4 event stream, say). Ignored while exporting.
    void prepare(const QString& recordingPath, uint64_t startUs, uint64_t endUs, uint64_t positionUs,
                 render::Speed speed, uint64_t accumulationSetting,
                 const orvane::formats::OpenOptions& options = {});

    bool exporting() const;
    // The filters and display mode of the exported frames (those of the view).
    void setFrameLook(const render::FrameLook& look) { frameLook = look; }
    const render::FrameLook& look() const { return frameLook; }
    // What the fields ask for, in recording time.
    render::RenderSettings settings() const;
    QString outputPath() const;

    // ".mp4" where the system has an H.264 encoder, else ".avi".
    static QString defaultVideoExtension();

Q_SIGNALS:
    // An export ended; outcome as VideoExportJob::finished.
    void exportEnded(int outcome, const QString& outputPath);

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    render::FrameLook frameLook;

private Q_SLOTS:
    void on_pb_export_clicked();
    void on_pb_cancel_clicked();
    void on_pb_browse_clicked();
    void showProgress(quint64 done, quint64 total);
    void showEnd(int outcome, const QString& error);

private:
    void setFieldsEnabled(bool on);
    void showStatus(const QString& text, bool isError);

    Ui::ExportVideoDialog* ui;
    VideoExportJob* job;
    QString recordingPath;
    orvane::formats::OpenOptions recordingOptions;
    QString exportingPath;          // the output of the running export
    bool closeWhenStopped = false;  // the window was closed while exporting
    uint64_t recordingStartUs = 0;
    QElapsedTimer elapsed;  // since the running export started
};
