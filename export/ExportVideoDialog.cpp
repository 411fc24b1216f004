/*
 * Qt dialog that sets up a video export of a time range of a recording and runs it through a
 * VideoExportJob. prepare fills the fields from the viewer's state, and settings turns the spin
 * boxes' seconds back into absolute microseconds from recordingStartUs. on_pb_export_clicked
 * checks the output and the range, disables the fields and starts the job. The job's progressed
 * and finished signals drive the bar and status line; showEnd enables the fields again, reports
 * the outcome and hides the dialog if closing was asked for meanwhile. Cancel, Escape and closing
 * the window all cancel a running export rather than closing at once.
 */
#include "export/ExportVideoDialog.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <cmath>

#include "export/VideoExportJob.h"
#include "export/ui_ExportVideoDialog.h"
#include "render/FrameWriter.h"
#include "render/VideoFileWriter.h"

namespace {

constexpr double kUsPerSecond = 1e6;

QString formatDuration(qint64 seconds)
{
    // E.g. 125 seconds shows as "2 min 05 s", the seconds padded to two digits.
    if (seconds < 60) return QStringLiteral("%1 s").arg(seconds);
    return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

ExportVideoDialog::ExportVideoDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::ExportVideoDialog), job(new VideoExportJob(this))
{
    ui->setupUi(this);
    for (const render::Speed& speed : render::kSpeeds) {
        ui->combo_speed->addItem(QString::fromStdString(render::speedLabel(speed)));
    }
    for (uint64_t setting : render::kAccumulations) {
        ui->combo_accumulation->addItem(QString::fromStdString(render::accumulationLabel(setting)),
                                        QVariant::fromValue<qulonglong>(setting));
    }
    // A 0..1 range at 0 shows an empty bar until the first progress report switches it to per
    // mille.
    ui->progress->setRange(0, 1);
    ui->progress->setValue(0);
    connect(job, &VideoExportJob::progressed, this, &ExportVideoDialog::showProgress);
    connect(job, &VideoExportJob::finished, this, &ExportVideoDialog::showEnd);
}

ExportVideoDialog::~ExportVideoDialog()
{
    delete job;  // cancels and joins a running export before the form goes
    delete ui;
}

QString ExportVideoDialog::defaultVideoExtension()
{
    return render::hasH264Encoder() ? QStringLiteral(".mp4") : QStringLiteral(".avi");
}

void ExportVideoDialog::prepare(const QString& path, uint64_t startUs, uint64_t endUs, uint64_t positionUs,
                                render::Speed speed, uint64_t accumulationSetting,
                                const orvane::formats::OpenOptions& options)
{
    // Ignored while exporting, so the fields of the running export stay as they are.
    if (exporting()) return;
    recordingPath = path;
    recordingOptions = options;
    recordingStartUs = startUs;
    // If the end comes before the start, the range becomes 0 s instead of wrapping around.
    const double duration = double(endUs - std::min(startUs, endUs)) / kUsPerSecond;
    for (QDoubleSpinBox* spin : {ui->spin_from, ui->spin_to}) {
        spin->setRange(0, duration);
    }
    // The start field takes the playback position only when it lies strictly inside the recording;
    // e.g. start 1,000,000 us and position 3,500,000 us give 2.5 s.
    const uint64_t from = positionUs > startUs && positionUs < endUs ? positionUs - startUs : 0;
    ui->spin_from->setValue(double(from) / kUsPerSecond);
    ui->spin_to->setValue(ui->spin_to->maximum());
    const QFileInfo recording(path);
    ui->edit_output->setText(QDir::toNativeSeparators(
        recording.absoluteDir().filePath(recording.completeBaseName() + defaultVideoExtension())));
    for (int i = 0; i < int(render::kSpeeds.size()); ++i) {
        if (render::kSpeeds[size_t(i)] == speed) ui->combo_speed->setCurrentIndex(i);
    }
    const int accumulation =
        ui->combo_accumulation->findData(QVariant::fromValue<qulonglong>(accumulationSetting));
    // A setting missing from the preset list is appended as an entry of its own and selected, so
    // the export keeps the viewer's value.
    if (accumulation >= 0) {
        ui->combo_accumulation->setCurrentIndex(accumulation);
    } else {
        ui->combo_accumulation->addItem(
            QString::fromStdString(render::accumulationLabel(accumulationSetting)),
            QVariant::fromValue<qulonglong>(accumulationSetting));
        ui->combo_accumulation->setCurrentIndex(ui->combo_accumulation->count() - 1);
    }
    ui->progress->setRange(0, 1);
    ui->progress->setValue(0);
    showStatus(QString(), false);
}

bool ExportVideoDialog::exporting() const
{
    return job->running();
}

render::RenderSettings ExportVideoDialog::settings() const
{
    render::RenderSettings s;
    // E.g. a recording starting at 1,000,000 us with 2.5 s in the start field gives fromUs
    // 3,500,000; llround keeps values such as 2.4999999 s from losing a microsecond.
    s.fromUs = recordingStartUs + uint64_t(std::llround(ui->spin_from->value() * kUsPerSecond));
    s.toUs = recordingStartUs + uint64_t(std::llround(ui->spin_to->value() * kUsPerSecond));
    s.framesPerSecond = uint32_t(ui->spin_fps->value());
    // With no selection (index -1), the first speed is used.
    s.speed = render::kSpeeds[size_t(std::max(ui->combo_speed->currentIndex(), 0))];
    s.accumulationSetting = ui->combo_accumulation->currentData().toULongLong();
    return s;
}

QString ExportVideoDialog::outputPath() const
{
    return QDir::fromNativeSeparators(ui->edit_output->text().trimmed());
}

void ExportVideoDialog::on_pb_browse_clicked()
{
    const QString chosen =
        QFileDialog::getSaveFileName(this, QStringLiteral("Export video"), ui->edit_output->text(),
                                     QStringLiteral("MP4 video (*.mp4);;AVI video, Motion-JPEG (*.avi)"));
    if (!chosen.isEmpty()) ui->edit_output->setText(QDir::toNativeSeparators(chosen));
}

void ExportVideoDialog::on_pb_export_clicked()
{
    if (exporting()) return;
    const QString output = outputPath();
    render::OutputKind kind;
    // A PNG folder is refused here even when outputKindFor accepts the name.
    if (output.isEmpty() || !render::outputKindFor(output.toStdString(), kind) ||
        kind == render::OutputKind::PngFolder) {
        showStatus(QStringLiteral("Choose an output file ending in .mp4 or .avi."), true);
        return;
    }
    const render::RenderSettings s = settings();
    // An empty or reversed range is refused before any job starts.
    if (s.toUs <= s.fromUs) {
        showStatus(QStringLiteral("The end of the range must come after its start."), true);
        return;
    }
    exportingPath = output;
    ui->progress->setRange(0, 1);
    ui->progress->setValue(0);
    showStatus(QStringLiteral("Starting..."), false);
    setFieldsEnabled(false);
    // showProgress measures from here to estimate the time left.
    elapsed.start();
    job->start(recordingPath, output, s, frameLook, recordingOptions);
}

void ExportVideoDialog::on_pb_cancel_clicked()
{
    if (exporting()) {
        job->cancel();
        showStatus(QStringLiteral("Cancelling..."), false);
    } else {
        // When no export is running, Close only hides the dialog, so its fields stay set until the
        // next prepare.
        hide();
    }
}

void ExportVideoDialog::reject()
{
    // Escape reaches here, so it cancels a running export instead of closing the dialog.
    on_pb_cancel_clicked();
}

void ExportVideoDialog::closeEvent(QCloseEvent* event)
{
    // Closing the window while exporting cancels; the dialog closes once the
    // render has stopped and the partial file is gone.
    if (exporting()) {
        job->cancel();
        showStatus(QStringLiteral("Cancelling..."), false);
        closeWhenStopped = true;
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void ExportVideoDialog::showProgress(quint64 done, quint64 total)
{
    // Reports that arrive after the job has stopped, or with no frames, are ignored.
    if (!exporting() || total == 0) return;
    // The bar counts in per mille so that any frame count fits an int.
    ui->progress->setRange(0, 1000);
    ui->progress->setValue(int(done * 1000 / total));
    const qint64 ms = elapsed.elapsed();
    // The elapsed time is scaled by frames left over frames done and rounded to seconds; e.g.
    // 20,000 ms for 100 of 400 frames gives 60 s.
    const qint64 left =
        done > 0 ? qint64(double(ms) * double(total - done) / double(done) / 1000.0 + 0.5) : 0;
    showStatus(QStringLiteral("Frame %1 of %2, %3 left").arg(done).arg(total).arg(formatDuration(left)),
               false);
}

void ExportVideoDialog::showEnd(int outcome, const QString& error)
{
    setFieldsEnabled(true);
    if (outcome == VideoExportJob::kFinished) {
        ui->progress->setRange(0, 1);
        ui->progress->setValue(1);
        showStatus(QStringLiteral("Saved %1").arg(QDir::toNativeSeparators(exportingPath)), false);
    } else if (outcome == VideoExportJob::kCancelled) {
        ui->progress->setValue(0);
        showStatus(QStringLiteral("Cancelled; nothing was saved."), false);
    } else {
        showStatus(QStringLiteral("Export failed: %1").arg(error), true);
    }
    // Emitted for every outcome, with the path that was exported.
    emit exportEnded(outcome, exportingPath);
    // Set only by closeEvent during an export; cleared here so that a later export ends without
    // hiding.
    if (closeWhenStopped) {
        closeWhenStopped = false;
        hide();
    }
}

void ExportVideoDialog::setFieldsEnabled(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->spin_from, ui->spin_to, ui->edit_output,
                                                      ui->pb_browse, ui->spin_fps, ui->combo_speed,
                                                      ui->combo_accumulation, ui->pb_export}) {
        w->setEnabled(on);
    }
    // While exporting, the button cancels the job; otherwise it closes the dialog.
    ui->pb_cancel->setText(on ? QStringLiteral("Close") : QStringLiteral("Cancel"));
}

void ExportVideoDialog::showStatus(const QString& text, bool isError)
{
    ui->label_status->setStyleSheet(isError ? QStringLiteral("color:#B00020;") : QString());
    ui->label_status->setText(text);
}
