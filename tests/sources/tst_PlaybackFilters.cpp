// Playback through the filters and the display modes: a filter on draws
// fewer events, the settings reach the playback thread while it plays, and
// a mode that colours every pixel replaces the grey background.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <opencv2/core.hpp>

#include "display/EventFrameCanvas.h"
#include "formats/EventWriter.h"
#include "orvane/raw_writer.h"
#include "render/eventColours.h"
#include "sources/PlaybackController.h"

namespace {

constexpr uint64_t kPeriod = 33333;
// For waits on the playback thread: long enough for a sanitizer build on a
// busy machine; the waits end as soon as what they wait for holds.
constexpr int kDeadlineMs = 60000;

// Every 100 us an event in each of the four quadrants' corners of a
// 40 x 40 square per quadrant: (x, y) cycling over 20 columns and rows.
std::vector<orvane::Event2D> quadrantEvents(uint64_t endUs)
{
    std::vector<orvane::Event2D> events;
    for (uint64_t t = 1000, i = 0; t <= endUs; t += 100, ++i) {
        const auto x = uint16_t(i % 20), y = uint16_t((i / 20) % 20);
        events.emplace_back(uint16_t(100 + x), uint16_t(100 + y), uint8_t(1), t);
        events.emplace_back(uint16_t(900 + x), uint16_t(500 + y), uint8_t(0), t);
    }
    return events;
}

bool isGrey(const cv::Vec3b& p)
{
    return p[0] == render::kBackgroundColour.blue && p[1] == render::kBackgroundColour.green &&
           p[2] == render::kBackgroundColour.red;
}

// Pixels not grey in the rectangle.
int drawnIn(const cv::Mat& frame, int x, int y, int w, int h)
{
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) n += !isGrey(frame.at<cv::Vec3b>(j, i));
    return n;
}

}  // namespace

class PlaybackFiltersTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir;
    std::unique_ptr<EventFrameCanvas> canvas;
    std::unique_ptr<PlaybackController> controller;

    bool openPaused(const std::vector<orvane::Event2D>& events)
    {
        const QString path = dir.filePath("quadrants.raw");
        if (!orvane::writeRawFile(QFile::encodeName(path).toStdString(), events)) return false;
        return openPausedFile(path);
    }

    bool openPausedFile(const QString& path)
    {
        if (!controller->open(path)) return false;
        controller->load();
        controller->start();
        controller->pause();
        controller->stop();
        cv::Mat cleared;
        canvas->takeFrame(cleared);
        return !controller->isPlaying();
    }

    cv::Mat stepFrame()
    {
        controller->stepForward();
        cv::Mat frame;
        canvas->takeDrawnFrame(frame);
        return frame;
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(dir.isValid());
        canvas = std::make_unique<EventFrameCanvas>();
        controller = std::make_unique<PlaybackController>(*canvas, kPeriod);
    }
    void cleanup()
    {
        controller.reset();
        canvas.reset();
    }

    // The region keeps the upper-left square's events; the flip mirrors
    // what is kept; off again, both squares are drawn.
    void regionAndFlipDrawFewerEvents()
    {
        QVERIFY(openPaused(quadrantEvents(1000000)));
        cv::Mat all = stepFrame();
        QVERIFY(!all.empty());
        QVERIFY(drawnIn(all, 100, 100, 20, 20) > 0);
        QVERIFY(drawnIn(all, 900, 500, 20, 20) > 0);

        filters::FilterSettings s;
        s.regionOn = true;
        s.region = {0, 0, 640, 360};
        controller->setFilterSettings(s);
        cv::Mat region = stepFrame();
        QVERIFY(drawnIn(region, 100, 100, 20, 20) > 0);
        QCOMPARE(drawnIn(region, 900, 500, 20, 20), 0);
        QVERIFY(controller->filteredEventsOut() < controller->filteredEventsIn());

        s.flipX = true;
        controller->setFilterSettings(s);
        cv::Mat flipped = stepFrame();
        QCOMPARE(drawnIn(flipped, 100, 100, 20, 20), 0);
        QVERIFY(drawnIn(flipped, 1280 - 120, 100, 20, 20) > 0);

        controller->setFilterSettings(filters::FilterSettings());
        cv::Mat again = stepFrame();
        QVERIFY(drawnIn(again, 900, 500, 20, 20) > 0);
    }

    // Settings handed over while the playback thread draws: it picks them up
    // at its next frame.
    void settingsReachThePlayingThread()
    {
        QVERIFY(openPaused(quadrantEvents(3000000)));
        QSignalSpy frames(controller.get(), &PlaybackController::frameReady);
        controller->play();
        QTRY_VERIFY_WITH_TIMEOUT(frames.size() >= 1, kDeadlineMs);
        filters::FilterSettings s;
        s.regionOn = true;
        s.region = {800, 400, 480, 320};
        controller->setFilterSettings(s);
        const uint64_t inBefore = controller->filteredEventsIn();
        QTRY_VERIFY_WITH_TIMEOUT(controller->filteredEventsIn() > inBefore, kDeadlineMs);
        controller->pause();
        cv::Mat frame;
        canvas->takeFrame(frame);  // what was drawn while playing
        // The next frame goes through the region.
        controller->stepForward();
        QVERIFY(canvas->takeDrawnFrame(frame));
        QCOMPARE(drawnIn(frame, 100, 100, 20, 20), 0);
        QVERIFY(drawnIn(frame, 900, 500, 20, 20) > 0);
        QVERIFY(controller->filteredEventsOut() * 2 <= controller->filteredEventsIn() + 2);
    }

    // The count mode colours every pixel: no grey is left, and the count
    // of the busiest pixel is the top of the scale.
    void countModeColoursEveryPixel()
    {
        QVERIFY(openPaused(quadrantEvents(1000000)));
        render::DisplaySettings d;
        d.mode = render::DisplayMode::Count;
        canvas->setDisplaySettings(d);
        cv::Mat frame = stepFrame();
        QCOMPARE(drawnIn(frame, 0, 0, 1280, 720), 1280 * 720);
        // 333 events a square per frame over 400 pixels: none more than once.
        QCOMPARE(canvas->handedOffLargestCount(), uint64_t(1));
        QVERIFY(frame.at<cv::Vec3b>(105, 105) != frame.at<cv::Vec3b>(300, 300));
    }

    // A recording of another size (AEDAT 4, 346 x 260): the filters mirror
    // at its own width and the time surface colours its own frame.
    void filtersAndModesAtTheRecordingsOwnSize()
    {
        std::vector<orvane::Event2D> events;
        for (uint64_t t = 1000, i = 0; t <= 1000000; t += 100, ++i)
            events.emplace_back(uint16_t(10 + i % 20), uint16_t(10 + (i / 20) % 20), uint8_t(1), t);
        const QString path = dir.filePath("small.aedat4");
        orvane::formats::WriterOptions options;
        options.width = 346;
        options.height = 260;
        std::string error;
        QVERIFY2(
            orvane::formats::writeRecording(QFile::encodeName(path).toStdString(),
                                            orvane::formats::OutputFormat::Aedat4, events, options, &error),
            error.c_str());
        QVERIFY(openPausedFile(path));
        QCOMPARE(canvas->width(), 346);
        QCOMPARE(canvas->height(), 260);

        filters::FilterSettings s;
        s.flipX = true;
        controller->setFilterSettings(s);
        render::DisplaySettings d;
        d.mode = render::DisplayMode::TimeSurface;
        d.colourMap = render::ColourMap::Grey;
        canvas->setDisplaySettings(d);
        const cv::Mat frame = stepFrame();
        QCOMPARE(frame.cols, 346);
        QCOMPARE(frame.rows, 260);
        // x -> 345 - x: the square at 10..29 is drawn at 316..335.
        const auto lit = [&](int x, int y, int w, int h) {
            int n = 0;
            for (int j = y; j < y + h; ++j)
                for (int i = x; i < x + w; ++i) n += frame.at<cv::Vec3b>(j, i) != cv::Vec3b(0, 0, 0);
            return n;
        };
        QVERIFY(lit(316, 10, 20, 20) > 0);
        QCOMPARE(lit(10, 10, 20, 20), 0);
        QCOMPARE(lit(0, 0, 346, 260), lit(316, 10, 20, 20));
        QVERIFY(controller->filteredEventsOut() > 0);
        QCOMPARE(controller->filteredEventsOut(), controller->filteredEventsIn());
    }
};

QTEST_GUILESS_MAIN(PlaybackFiltersTest)
#include "tst_PlaybackFilters.moc"
