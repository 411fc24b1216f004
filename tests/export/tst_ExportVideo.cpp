// File > Export frame and File > Export video in the real main window: the
// frame on screen as a PNG, the dialog's defaults, a video read back by
// ffprobe, cancel and failures, and the viewer's own playback left alone.
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <orvane/raw_writer.h>

#include "../sources/viewerHarness.h"
#include "export/ExportVideoDialog.h"
#include "export/VideoExportJob.h"
#include "formats/EventWriter.h"
#include "mainwindow/ui_MainWidget.h"
#include "render/videoProbe.h"
#include "support/Aedat4Builder.h"

using Access = MainWidgetAccess;

Q_DECLARE_METATYPE(orvane::formats::OutputFormat)

namespace {

// For waits on other threads and on the event loop: long enough for a
// sanitizer build on a busy machine; the waits end as soon as what they wait
// for holds.
constexpr int kDeadlineMs = 60000;

// Events every `stepUs` for `seconds`, on a diagonal of on events.
std::vector<orvane::Event2D> steadyEvents(double seconds, uint64_t stepUs)
{
    std::vector<orvane::Event2D> events;
    for (uint64_t t = 0, i = 0; t < uint64_t(seconds * 1e6); t += stepUs, ++i) {
        events.emplace_back(uint16_t(200 + i % 400), uint16_t(100 + i % 400), uint8_t(1), t);
    }
    return events;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

template <typename T>
T* field(QWidget* dialog, const char* name)
{
    T* found = dialog->findChild<T*>(name);
    if (!found) qFatal("no field %s", name);
    return found;
}

// The progress reports of a dialog's export job, received on the GUI thread
// (the job emits them on its worker thread).
class ProgressLog {
public:
    explicit ProgressLog(ExportVideoDialog* dialog)
    {
        QObject::connect(
            dialog->findChild<VideoExportJob*>(), &VideoExportJob::progressed, &context,
            [this](quint64 done, quint64 total) {
                reports.append({done, total});
            },
            Qt::QueuedConnection);
    }
    QList<QPair<quint64, quint64>> reports;

private:
    QObject context;
};

QString status(ExportVideoDialog* dialog)
{
    return field<QLabel>(dialog, "label_status")->text();
}

}  // namespace

class ExportVideoTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void menuEntries();
    void exportFrameSavesTheSensorFrame();
    void exportFrameWithoutAFrame();
    void dialogDefaults();
    void exportUsesTheViewsFiltersAndMode();
    void videoIsWrittenAndPlaybackUntouched();
    void cancelRemovesThePartialFile();
    void closingWhileExportingCancelsThenCloses();
    void recordingUnderANonAsciiFolderExports();
    void otherFormatsExportAtTheirSize_data();
    void otherFormatsExportAtTheirSize();
    void exportReadsTheChosenAedat4Stream();
    void failuresAreShownAndLogged_data();
    void failuresAreShownAndLogged();

private:
    QString write(const QString& name, const std::vector<orvane::Event2D>& events);
    // Opens the recording and stops its playback at the start.
    bool openPaused(const QString& recording);
    ExportVideoDialog* openExportDialog();
    bool waitForEnd(ExportVideoDialog* dialog, int timeoutMs = 60000);

    QTemporaryDir workDir;
    std::unique_ptr<MainWidget> window;
};

void ExportVideoTest::initTestCase()
{
    // The export job keeps its priority: at the weakest one a machine busy
    // with other programs leaves it next to no processor time.
    qputenv("ORVANE_KEEP_THREAD_PRIORITY", "1");
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
}

void ExportVideoTest::init()
{
    window = std::make_unique<MainWidget>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void ExportVideoTest::cleanup()
{
    modal::cancelAll();
    window.reset();
}

QString ExportVideoTest::write(const QString& name, const std::vector<orvane::Event2D>& events)
{
    // One folder per test function, so that a test sees only its own files.
    const QString folder = workDir.filePath(QTest::currentTestFunction());
    QDir().mkpath(folder);
    const QString path = folder + "/" + name;
    if (!orvane::writeRawFile(path.toStdString(), events)) qFatal("cannot write %s", qPrintable(path));
    return path;
}

bool ExportVideoTest::openPaused(const QString& recording)
{
    if (!window->openRecordingFile(recording)) return false;
    if (Access::playing(*window)) viewer::button(*window, "pb_play")->click();
    viewer::button(*window, "pb_stop")->click();
    return !Access::playing(*window);
}

ExportVideoDialog* ExportVideoTest::openExportDialog()
{
    if (!viewer::trigger(*window, "pb_menu_file", "Export video...")) return nullptr;
    auto* dialog = window->findChild<ExportVideoDialog*>();
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

bool ExportVideoTest::waitForEnd(ExportVideoDialog* dialog, int timeoutMs)
{
    QSignalSpy ended(dialog, &ExportVideoDialog::exportEnded);
    return !dialog->exporting() || ended.wait(timeoutMs);
}

void ExportVideoTest::menuEntries()
{
    QMenu* menu = Access::fileMenu(*window);
    QAction* frame = nullptr;
    QAction* video = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->text() == "Export frame...") frame = action;
        if (action->text() == "Export video...") video = action;
    }
    QVERIFY(frame && video);
    const auto enabledWhenShown = [&] {
        emit menu->aboutToShow();
        return video->isEnabled();
    };
    QVERIFY(!enabledWhenShown());  // nothing open
    // Paused: the playback thread reads sourceMode, which the test sets.
    QVERIFY(openPaused(write("a.raw", steadyEvents(0.2, 1000))));
    QVERIFY(enabledWhenShown());
    Access::setSourceMode(*window, MainWidget::kLiveCamera);
    QVERIFY(!enabledWhenShown());
    QVERIFY(frame->isEnabled());
    Access::setSourceMode(*window, MainWidget::kRecording);
}

void ExportVideoTest::exportFrameSavesTheSensorFrame()
{
    // One on event at (5, 6) and one off event at (1270, 700) in the first
    // frame period.
    const QString recording = write("frame.raw", {{5, 6, 1, 0}, {1270, 700, 0, 10}, {20, 20, 1, 500000}});
    QVERIFY(openPaused(recording));
    viewer::button(*window, "pb_next")->click();
    // Zoomed in: the export is still the whole frame at 1280 x 720.
    Access::imageView(*window)->graphicsView()->zoomIn();
    QTRY_VERIFY_WITH_TIMEOUT(!viewer::shownFrame(*window).isNull(), kDeadlineMs);
    const QImage shown = viewer::shownFrame(*window);
    QCOMPARE(shown.size(), QSize(1280, 720));
    QCOMPARE(shown.pixelColor(5, 6), viewer::kOn);
    QCOMPARE(shown.pixelColor(1270, 700), viewer::kOff);

    // Ctrl+S, as the user presses it, answered by the file dialog.
    const QString path = QFileInfo(recording).dir().filePath("shot.png");
    auto seen = viewer::answerFileDialog(path);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(seen->shown, kDeadlineMs);
    QVERIFY(seen->selected.value(0).endsWith("frame_33333us.png"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path), kDeadlineMs);
    QImage saved(path);
    QCOMPARE(saved.size(), QSize(1280, 720));
    saved = saved.convertToFormat(QImage::Format_RGB888);
    QCOMPARE(saved, shown);
    QCOMPARE(saved.pixelColor(0, 0), viewer::kBackground);
    // Only the image beside the recording: no temporary file is left.
    QCOMPARE(entries(QFileInfo(recording).path()), QStringList({"frame.raw", "shot.png"}));

    // An unwritable path fails with a reason and leaves nothing.
    QString error;
    QVERIFY(!Access::saveShownFrame(*window, workDir.filePath("missing/shot.png"), error));
    QVERIFY2(error.contains("Cannot write"), qPrintable(error));
}

void ExportVideoTest::exportFrameWithoutAFrame()
{
    QString error;
    QVERIFY(!Access::saveShownFrame(*window, workDir.filePath("none.png"), error));
    QVERIFY(error.contains("no frame"));
    QVERIFY(!QFileInfo::exists(workDir.filePath("none.png")));
    // From the menu: a notice, no file dialog.
    auto seen = viewer::answerFileDialog(workDir.filePath("none.png"));
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Export frame..."));
    QVERIFY(!seen->shown);
    modal::cancelAll();
}

void ExportVideoTest::exportUsesTheViewsFiltersAndMode()
{
    QVERIFY(openPaused(write("look.raw", steadyEvents(1.0, 1000))));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->look().filters.anyOn());
    QCOMPARE(dialog->look().display.mode, render::DisplayMode::Polarity);
    dialog->hide();

    // A region drawn and the count mode chosen in the panel: the next export
    // draws its frames so.
    FilterPanel* panel = Access::filterPanel(*window);
    panel->setRegion({10, 20, 30, 40});
    panel->findChildren<QComboBox*>().first()->setCurrentIndex(4);
    QCOMPARE(panel->displaySettings().mode, render::DisplayMode::Count);
    dialog = openExportDialog();
    QVERIFY(dialog);
    const render::FrameLook look = dialog->look();
    QVERIFY(look.filters.regionOn);
    QVERIFY(look.filters.region == (filters::Region{10, 20, 30, 40}));
    QCOMPARE(look.display.mode, render::DisplayMode::Count);
    dialog->hide();
    // Back to the defaults, which the settings file keeps for the next tests.
    panel->setConfig(FilterConfig());
    panel->setRegion({0, 0, 1280, 720});
    panel->findChildren<QComboBox*>().first()->setCurrentIndex(0);
    for (QPushButton* b : panel->findChildren<QPushButton*>())
        if (b->text() == "Clear") b->click();
    QVERIFY(!panel->filterSettings().anyOn());
    QCOMPARE(FilterConfig::load("config.ini").display.mode, render::DisplayMode::Polarity);
    QVERIFY(!FilterConfig::load("config.ini").filters.anyOn());
}

void ExportVideoTest::dialogDefaults()
{
    const QString recording = write("defaults.raw", steadyEvents(2.0, 1000));
    QVERIFY(openPaused(recording));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    QVERIFY(!dialog->isModal());
    // The whole recording (0 .. 1.999 s), beside it, 30 fps, 1x, auto.
    QCOMPARE(field<QDoubleSpinBox>(dialog, "spin_from")->value(), 0.0);
    QCOMPARE(field<QDoubleSpinBox>(dialog, "spin_to")->value(), 1.999);
    QCOMPARE(dialog->outputPath(), QFileInfo(recording).dir().filePath("defaults.mp4"));
    QCOMPARE(field<QSpinBox>(dialog, "spin_fps")->value(), 30);
    QCOMPARE(field<QComboBox>(dialog, "combo_speed")->currentText(), QString("1x"));
    QCOMPARE(field<QComboBox>(dialog, "combo_accumulation")->currentText(), QString("auto"));
    render::RenderSettings settings = dialog->settings();
    QCOMPARE(settings.fromUs, uint64_t(0));
    QCOMPARE(settings.toUs, uint64_t(1999000));
    QCOMPARE(settings.framesPerSecond, 30u);
    QVERIFY(settings.speed == render::Speed{});
    QCOMPARE(settings.accumulationSetting, render::kAutoAccumulation);
    dialog->hide();

    // After three steps: from the current position to the end.
    for (int i = 0; i < 3; ++i) viewer::button(*window, "pb_next")->click();
    dialog = openExportDialog();
    QVERIFY(dialog);
    QCOMPARE(field<QDoubleSpinBox>(dialog, "spin_from")->value(), 0.099999);
    QCOMPARE(dialog->settings().fromUs, uint64_t(99999));
    dialog->hide();

    // The speed and accumulation time the viewer plays with.
    Access::ui(*window)->combo_speed->setCurrentText("10x");
    Access::ui(*window)->combo_accumulation->setCurrentText("5 ms");
    dialog = openExportDialog();
    QVERIFY(dialog);
    QCOMPARE(field<QComboBox>(dialog, "combo_speed")->currentText(), QString("10x"));
    QCOMPARE(field<QComboBox>(dialog, "combo_accumulation")->currentText(), QString("5 ms"));
    QVERIFY(dialog->settings().speed == (render::Speed{10, 1}));
    QCOMPARE(dialog->settings().accumulationSetting, uint64_t(5000));
}

void ExportVideoTest::videoIsWrittenAndPlaybackUntouched()
{
    const QString recording = write("video.raw", steadyEvents(1.0, 500));
    QVERIFY(openPaused(recording));
    viewer::button(*window, "pb_next")->click();
    viewer::button(*window, "pb_next")->click();
    const uint64_t readerBefore = Access::fileReader(*window)->getCurrentTimestamp();
    const QString timeBefore = viewer::timeText(*window);

    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    field<QDoubleSpinBox>(dialog, "spin_from")->setValue(0);
    field<QSpinBox>(dialog, "spin_fps")->setValue(20);
    const QString output = QFileInfo(recording).dir().filePath("out.avi");
    field<QLineEdit>(dialog, "edit_output")->setText(output);
    ProgressLog progressed(dialog);
    viewer::LogCapture log;
    field<QPushButton>(dialog, "pb_export")->click();
    QVERIFY(dialog->exporting());
    QVERIFY(!field<QPushButton>(dialog, "pb_export")->isEnabled());
    QCOMPARE(field<QPushButton>(dialog, "pb_cancel")->text(), QString("Cancel"));
    QVERIFY(waitForEnd(dialog));
    QVERIFY2(status(dialog).startsWith("Saved"), qPrintable(status(dialog)));
    QVERIFY(log.contains("Export video finished"));
    QCOMPARE(field<QProgressBar>(dialog, "progress")->value(),
             field<QProgressBar>(dialog, "progress")->maximum());
    // 0 .. 999500 us at 20 fps: 20 frames, each reported.
    QCOMPARE(progressed.reports.size(), 20);
    QCOMPARE(progressed.reports.last(), (QPair<quint64, quint64>(20, 20)));

    render_test::VideoFacts facts;
    QVERIFY(render_test::probeVideo(output.toStdString(), facts));
    QCOMPARE(facts.frames, 20L);
    QCOMPARE(facts.width, 1280);
    QCOMPARE(facts.height, 720);
    QCOMPARE(QString::fromStdString(facts.frameRate), QString("20/1"));
    QCOMPARE(entries(QFileInfo(recording).path()), QStringList({"out.avi", "video.raw"}));

    // The viewer's reader and position did not move.
    QCOMPARE(Access::fileReader(*window)->getCurrentTimestamp(), readerBefore);
    QCOMPARE(viewer::timeText(*window), timeBefore);
    QVERIFY(field<QPushButton>(dialog, "pb_export")->isEnabled());
    QCOMPARE(field<QPushButton>(dialog, "pb_cancel")->text(), QString("Close"));
}

void ExportVideoTest::cancelRemovesThePartialFile()
{
    // 20 s at 240 fps: 4800 frames, long enough to cancel in the middle.
    const QString recording = write("long.raw", steadyEvents(20.0, 2000));
    QVERIFY(openPaused(recording));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    field<QSpinBox>(dialog, "spin_fps")->setValue(240);
    const QString output = QFileInfo(recording).dir().filePath("long.avi");
    field<QLineEdit>(dialog, "edit_output")->setText(output);
    ProgressLog progressed(dialog);
    field<QPushButton>(dialog, "pb_export")->click();
    QTRY_VERIFY_WITH_TIMEOUT(progressed.reports.size() >= 3, kDeadlineMs);
    QTRY_VERIFY_WITH_TIMEOUT(status(dialog).contains("left"), kDeadlineMs);
    // A partial file exists under a temporary name, none under the chosen one.
    QCOMPARE(entries(QFileInfo(recording).path()).size(), 2);
    QVERIFY(!QFileInfo::exists(output));
    // The viewer stays usable: playback runs while the export does.
    viewer::button(*window, "pb_play")->click();
    QVERIFY(Access::playing(*window));
    field<QPushButton>(dialog, "pb_cancel")->click();
    QVERIFY(waitForEnd(dialog));
    QCOMPARE(status(dialog), QString("Cancelled; nothing was saved."));
    QVERIFY(progressed.reports.last().first < 4800);
    QCOMPARE(entries(QFileInfo(recording).path()), QStringList({"long.raw"}));
    QVERIFY(Access::playing(*window));
    viewer::button(*window, "pb_play")->click();
}

// Closing the dialog's window while it exports cancels the export; the
// dialog goes once the render has stopped and the partial file is gone (the
// Cancel button, by contrast, keeps it open to say so).
void ExportVideoTest::closingWhileExportingCancelsThenCloses()
{
    const QString recording = write("closed.raw", steadyEvents(20.0, 2000));
    QVERIFY(openPaused(recording));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    field<QSpinBox>(dialog, "spin_fps")->setValue(240);
    const QString output = QFileInfo(recording).dir().filePath("closed.avi");
    field<QLineEdit>(dialog, "edit_output")->setText(output);
    ProgressLog progressed(dialog);
    QSignalSpy ended(dialog, &ExportVideoDialog::exportEnded);
    field<QPushButton>(dialog, "pb_export")->click();
    QTRY_VERIFY_WITH_TIMEOUT(progressed.reports.size() >= 3, 30000);
    QVERIFY(dialog->exporting());
    dialog->close();
    QVERIFY(ended.count() == 1 || dialog->isVisible());  // open until the render has stopped
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 60000);
    QCOMPARE(ended.at(0).at(0).toInt(), int(VideoExportJob::kCancelled));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(entries(QFileInfo(recording).path()), QStringList({"closed.raw"}));
}

// Every reader of the recording (the viewer's, the event-rate pass's and the
// export job's) takes its path in the same encoding.
void ExportVideoTest::recordingUnderANonAsciiFolderExports()
{
    const QString folder =
        workDir.filePath(QString::fromUtf8("Aufnahmen \xc3\xa4\xc3\xb6 \xe6\x98\xa0\xe5\x83\x8f"));
    QVERIFY(QDir().mkpath(folder));
    const QString recording = folder + "/clip.raw";
    QVERIFY(orvane::writeRawFile(QFile::encodeName(recording).toStdString(), steadyEvents(1.0, 1000)));
    QVERIFY(openPaused(recording));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    const QString output = folder + "/clip.avi";
    field<QLineEdit>(dialog, "edit_output")->setText(output);
    QSignalSpy ended(dialog, &ExportVideoDialog::exportEnded);
    field<QPushButton>(dialog, "pb_export")->click();
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 120000);
    QCOMPARE(status(dialog), QString("Saved %1").arg(QDir::toNativeSeparators(output)));
    QCOMPARE(ended.at(0).at(0).toInt(), int(VideoExportJob::kFinished));
    QVERIFY(QFileInfo(output).size() > 0);
}

void ExportVideoTest::otherFormatsExportAtTheirSize_data()
{
    using orvane::formats::OutputFormat;
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("geometry");
    QTest::addColumn<uint64_t>("start");  // the first event's time
    QTest::addColumn<QString>("output");
    QTest::addColumn<QSize>("video");                       // what the video holds
    const uint64_t clock = uint64_t(1714564800) * 1000000;  // 2024-05-01 12:00 UTC, as AEDAT 4 counts
    QTest::newRow("AEDAT 4 of odd sides, wall clock, to MP4 (padded)")
        << OutputFormat::Aedat4 << "clock.aedat4" << QSize(345, 259) << clock << "out.mp4" << QSize(346, 260);
    QTest::newRow("HDF5 to AVI") << OutputFormat::Hdf5 << "small.h5" << QSize(320, 240) << uint64_t(0)
                                 << "out.avi" << QSize(320, 240);
}

void ExportVideoTest::otherFormatsExportAtTheirSize()
{
    QFETCH(orvane::formats::OutputFormat, format);
    QFETCH(QString, name);
    QFETCH(QSize, geometry);
    QFETCH(uint64_t, start);
    QFETCH(QString, output);
    QFETCH(QSize, video);
    // An on event at the bottom-right corner in the first frame, then events
    // for a second.
    std::vector<orvane::Event2D> events{
        {uint16_t(geometry.width() - 1), uint16_t(geometry.height() - 1), 1, start}};
    for (uint64_t t = 1000; t < 1000000; t += 1000)
        events.emplace_back(uint16_t(t / 1000 % 100), uint16_t(t / 1000 % 100), uint8_t(0), start + t);
    const QString folder =
        workDir.filePath(QTest::currentTestFunction() + QString("-") + QTest::currentDataTag());
    QVERIFY(QDir().mkpath(folder));
    const QString recording = folder + "/" + name;
    orvane::formats::WriterOptions options;
    options.width = uint16_t(geometry.width());
    options.height = uint16_t(geometry.height());
    std::string error;
    QVERIFY2(orvane::formats::writeRecording(recording.toStdString(), format, events, options, &error),
             error.c_str());
    QVERIFY(openPaused(recording));
    viewer::button(*window, "pb_next")->click();
    QTRY_COMPARE_WITH_TIMEOUT(viewer::shownFrame(*window).size(), geometry, kDeadlineMs);
    QCOMPARE(viewer::shownFrame(*window).pixelColor(geometry.width() - 1, geometry.height() - 1),
             viewer::kOn);

    // Ctrl+S: the frame at its own size, named by the time since the start.
    const QString png = folder + "/shot.png";
    auto seen = viewer::answerFileDialog(png);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(seen->shown, kDeadlineMs);
    QVERIFY2(seen->selected.value(0).endsWith("_33333us.png"), qPrintable(seen->selected.value(0)));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(png), kDeadlineMs);
    QCOMPARE(QImage(png).size(), geometry);

    // The whole recording as a video at the recording's size.
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    field<QDoubleSpinBox>(dialog, "spin_from")->setValue(0);
    field<QSpinBox>(dialog, "spin_fps")->setValue(10);
    field<QLineEdit>(dialog, "edit_output")->setText(folder + "/" + output);
    field<QPushButton>(dialog, "pb_export")->click();
    QVERIFY(waitForEnd(dialog));
    QVERIFY2(status(dialog).startsWith("Saved"), qPrintable(status(dialog)));
    render_test::VideoFacts facts;
    QVERIFY(render_test::probeVideo((folder + "/" + output).toStdString(), facts));
    QCOMPARE(facts.width, video.width());
    QCOMPARE(facts.height, video.height());
    QCOMPARE(facts.frames, 10L);
}

// An AEDAT 4 file whose two event streams last 1 s and 2 s: once the second
// is chosen (as Recording information does), the export reads it: twice as
// many frames.
void ExportVideoTest::exportReadsTheChosenAedat4Stream()
{
    using namespace aedat4_test;
    Aedat4Builder b(orvane::formats::Aedat4Compression::Lz4,
                    streamsXml(streamNode(1, "EVTS", 64, 48) + streamNode(2, "EVTS", 64, 48)));
    const uint64_t clock = uint64_t(1714564800) * 1000000;
    for (uint64_t t = 0; t < 2000000; t += 100000) {
        std::vector<orvane::Event2D> packet;
        for (uint64_t u = t; u < t + 100000; u += 1000)
            packet.emplace_back(uint16_t(u / 1000 % 64), 1, 1, clock + u);
        if (t < 1000000) b.events(1, packet);
        b.events(2, packet);
    }
    const QString folder = workDir.filePath(QTest::currentTestFunction());
    QVERIFY(QDir().mkpath(folder));
    const QString recording = folder + "/streams.aedat4";
    {
        QFile file(recording);
        QVERIFY(file.open(QIODevice::WriteOnly));
        const std::string bytes = b.file(true);
        QCOMPARE(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
    }
    QVERIFY(openPaused(recording));
    QVERIFY(window->openRecordingStream(2));

    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    field<QDoubleSpinBox>(dialog, "spin_from")->setValue(0);
    field<QSpinBox>(dialog, "spin_fps")->setValue(10);
    field<QLineEdit>(dialog, "edit_output")->setText(folder + "/stream2.avi");
    field<QPushButton>(dialog, "pb_export")->click();
    QVERIFY(waitForEnd(dialog));
    QVERIFY2(status(dialog).startsWith("Saved"), qPrintable(status(dialog)));
    render_test::VideoFacts facts;
    QVERIFY(render_test::probeVideo((folder + "/stream2.avi").toStdString(), facts));
    QCOMPARE(facts.frames, 20L);
}

void ExportVideoTest::failuresAreShownAndLogged_data()
{
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("logged");
    QTest::newRow("missing folder") << "missing/clip.mp4"
                                    << "Export failed: cannot write in the folder" << true;
    QTest::newRow("unknown extension") << "clip.mkv"
                                       << "ending in .mp4 or .avi" << false;
    QTest::newRow("no file name") << ""
                                  << "ending in .mp4 or .avi" << false;
}

void ExportVideoTest::failuresAreShownAndLogged()
{
    QFETCH(QString, output);
    QFETCH(QString, shown);
    QFETCH(bool, logged);
    const QString recording = write("fail.raw", steadyEvents(0.5, 1000));
    QVERIFY(openPaused(recording));
    ExportVideoDialog* dialog = openExportDialog();
    QVERIFY(dialog);
    const QString folder = QFileInfo(recording).path();
    field<QLineEdit>(dialog, "edit_output")->setText(output.isEmpty() ? QString() : folder + "/" + output);
    viewer::LogCapture log;
    field<QPushButton>(dialog, "pb_export")->click();
    QVERIFY(waitForEnd(dialog));
    QVERIFY2(status(dialog).contains(shown), qPrintable(status(dialog)));
    bool inLog = false;
    for (const QString& line : log.lines()) inLog = inLog || line.startsWith("Export video failed:");
    QCOMPARE(inLog, logged);
    QCOMPARE(entries(folder), QStringList({"fail.raw"}));
    QVERIFY(dialog->isVisible());
}

QTEST_MAIN(ExportVideoTest)
#include "tst_ExportVideo.moc"
