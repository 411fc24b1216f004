// The fixture of the test programs that drive the real main window: a scratch
// working folder (config.ini is read and written there), a new shown window
// with a config.ini of its own for each test function (so that what one test
// remembers, recent recordings say, never reaches another, whatever order
// they run in), and recordings written into the folder and opened through
// File > "Open Recording".
#pragma once

#include <QObject>

#include <orvane/raw_writer.h>

#include <memory>
#include <vector>

#include "support/ScratchWorkingFolder.h"
#include "viewerHarness.h"

class ViewerFixture : public QObject {
    Q_OBJECT

protected:
    struct Options {
        // Serial of the scriptable virtual camera that each test finds
        // connected; none when null.
        const char* cameraSerial = nullptr;
        // Collect the debug log into `log` during each test.
        bool captureLog = false;
        // Wait until the window is active (the tests press keys), not only
        // exposed.
        bool waitActive = false;
    };

    explicit ViewerFixture(Options options);

    // Once, with the scratch folder current, before the first test.
    virtual void prepareFolder() {}
    // For each window, before it is shown.
    virtual void prepareWindow(MainWidget&) {}
    // After each test, once the window and the camera are gone.
    virtual void tidyUp() {}

    // Replaces the window with a new one, shown and ready for input.
    void newWindow();

    // Writes the events into the scratch folder; returns the file's path.
    QString writeRecording(const QString& name, const std::vector<orvane::Event2D>& events,
                           orvane::RawEncoding encoding = orvane::RawEncoding::Evt3, uint16_t width = 1280,
                           uint16_t height = 720);
    // The same for one event every millisecond from 0 for that long.
    QString writeRecording(const QString& name, uint64_t durationUs);

    // Opens it through File > "Open Recording", answering the file dialog.
    void openRecording(const QString& path);

    ScratchWorkingFolder workDir;
    std::unique_ptr<MainWidget> window;
    std::unique_ptr<viewer::LogCapture> log;

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

private:
    const Options options;
};
