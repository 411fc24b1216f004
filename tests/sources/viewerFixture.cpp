/*
 * Runs each test function with a fresh window and a known state. initTestCase enters the scratch
 * folder once. init removes config.ini, registers the scripted camera and starts the log capture
 * when the options ask, then builds the window. cleanup undoes these in reverse order before
 * tidyUp. Subclasses hook in through prepareFolder, prepareWindow and tidyUp. writeRecording and
 * openRecording put files into the folder and open them through the answered file dialog.
 */
#include "viewerFixture.h"

#include <QFile>
#include <QtTest>

#include <orvane/virtual_camera.h>

#include "dialogs/RecordingInfoDialog.h"

namespace vc = orvane::virtual_camera;

ViewerFixture::ViewerFixture(Options options) : options(options) {}

void ViewerFixture::initTestCase()
{
    QVERIFY(workDir.enter());
    prepareFolder();
}

void ViewerFixture::init()
{
    // Each test starts without config.ini; a missing one is no failure.
    QFile::remove(workDir.filePath("config.ini"));
    // QFile::remove returns false when there is no file, so its result is ignored and the absence
    // is checked instead.
    QVERIFY(!QFile::exists(workDir.filePath("config.ini")));
    if (options.cameraSerial != nullptr) {
        vc::clear();
        QVERIFY(vc::addScripted(options.cameraSerial));
    }
    if (options.captureLog) {
        // Created before newWindow so that messages logged while the window is built are captured
        // too.
        log = std::make_unique<viewer::LogCapture>();
    }
    newWindow();
}

void ViewerFixture::cleanup()
{
    modal::cancelAll();
    if (window) {
        // Non-modal dialogs that a test left open go before their window.
        for (auto* dialog : window->findChildren<RecordingInfoDialog*>()) {
            delete dialog;
        }
    }
    // The window goes before the log and the camera, so messages from its destruction are still
    // captured and it never outlives the scripted camera.
    window.reset();
    log.reset();
    if (options.cameraSerial != nullptr) {
        vc::reset();
    }
    tidyUp();
}

void ViewerFixture::cleanupTestCase()
{
    workDir.leave();
}

void ViewerFixture::newWindow()
{
    window = std::make_unique<MainWidget>();
    prepareWindow(*window);
    window->show();
    // An active window is needed for key presses; exposure is enough otherwise.
    if (options.waitActive) {
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    } else {
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
}

QString ViewerFixture::writeRecording(const QString& name, const std::vector<orvane::Event2D>& events,
                                      orvane::RawEncoding encoding, uint16_t width, uint16_t height)
{
    const QString path = workDir.filePath(name);
    // QVERIFY only works in functions returning void, so a failed write aborts the program with
    // qFatal instead.
    if (!orvane::writeRawFile(path.toLocal8Bit().toStdString(), events, encoding, width, height)) {
        qFatal("cannot write %s", qPrintable(path));
    }
    return path;
}

QString ViewerFixture::writeRecording(const QString& name, uint64_t durationUs)
{
    // One event every 1,000 µs, so 5,000,000 µs gives 5,000 events at 0 to 4,999,000; the division
    // truncates, so 2,500 gives 2.
    return writeRecording(name, viewer::evenEvents(0, 1000, int(durationUs / 1000)));
}

void ViewerFixture::openRecording(const QString& path)
{
    // The answer is registered before the menu entry fires, because the dialog it opens is modal.
    auto seen = viewer::answerFileDialog(path);
    QVERIFY(viewer::trigger(*window, "pb_menu_file", "Open Recording"));
    // Stays false if no file dialog appeared.
    QVERIFY(seen->shown);
    QCOMPARE(seen->caption, QString("Select a raw file"));
    const QStringList filters = seen->filters;
    QCOMPARE(filters.value(0),
             QString("Event recordings (*.raw *.aedat4 *.aedat *.dat *.h5 *.hdf5 *.npy *.csv *.txt)"));
    QVERIFY(filters.contains("RAW files (*.raw)"));
}
