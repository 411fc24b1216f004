#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

#include "display/EventFrameCanvas.h"

using orvane::Event2D;

namespace {

const QRgb kBackground = qRgb(0x70, 0x70, 0x70);
const QRgb kOn = qRgb(0xB4, 0xBC, 0xBF);
const QRgb kOff = qRgb(0x33, 0x3D, 0x40);

// One hand-off, as the main window does it, as the on-screen image.
QImage handOff(EventFrameCanvas& canvas)
{
    cv::Mat frame;
    canvas.takeFrame(frame);
    return matToPixmap(frame).toImage().convertToFormat(QImage::Format_RGB32);
}

// Number of pixels that are not the background colour.
int countDrawn(const QImage& image)
{
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) drawn += (row[x] & 0xFFFFFF) != (kBackground & 0xFFFFFF);
    }
    return drawn;
}

void draw(EventFrameCanvas& canvas, const std::vector<Event2D>& events)
{
    canvas.drawEvents(events.data(), events.data() + events.size());
}

}  // namespace

class TestEventFrameCanvas : public QObject {
    Q_OBJECT

private slots:
    void firstHandOffShowsPolarityColoursOnGrey()
    {
        EventFrameCanvas canvas;
        draw(canvas, {Event2D(10, 20, 1, 5), Event2D(11, 20, 0, 6), Event2D(1279, 719, 2, 7)});
        const QImage image = handOff(canvas);
        QCOMPARE(image.size(), QSize(1280, 720));
        QCOMPARE(image.pixel(10, 20), kOn);
        QCOMPARE(image.pixel(11, 20), kOff);
        // Any polarity other than 0 is drawn like 1.
        QCOMPARE(image.pixel(1279, 719), kOn);
        QCOMPARE(image.pixel(0, 0), kBackground);
        QCOMPARE(countDrawn(image), 3);
    }

    void laterEventAtOnePixelWins()
    {
        EventFrameCanvas canvas;
        draw(canvas, {Event2D(5, 5, 1, 1), Event2D(5, 5, 0, 2)});
        draw(canvas, {Event2D(6, 6, 0, 3)});
        draw(canvas, {Event2D(6, 6, 1, 4)});
        const QImage image = handOff(canvas);
        QCOMPARE(image.pixel(5, 5), kOff);
        QCOMPARE(image.pixel(6, 6), kOn);
    }

    void emptyRunDrawsNothing()
    {
        EventFrameCanvas canvas;
        const Event2D event(1, 1, 1, 1);
        canvas.drawEvents(&event, &event);
        QCOMPARE(countDrawn(handOff(canvas)), 0);
    }

    void eachHandOffStartsAClearedFrame()
    {
        EventFrameCanvas canvas;
        draw(canvas, {Event2D(100, 100, 1, 1)});
        QCOMPARE(countDrawn(handOff(canvas)), 1);
        // Nothing drawn in between: plain background.
        QCOMPARE(countDrawn(handOff(canvas)), 0);
        draw(canvas, {Event2D(200, 300, 0, 2)});
        const QImage third = handOff(canvas);
        QCOMPARE(countDrawn(third), 1);
        QCOMPARE(third.pixel(200, 300), kOff);
        QCOMPARE(third.pixel(100, 100), kBackground);
    }

    // takeDrawnFrame hands off only a frame that had a run drawn into it:
    // two runs drawn before two hand-offs leave the first frame holding both
    // and the second hand-off keeping it.
    void drawnFrameHandOffSkipsFramesWithoutRuns()
    {
        EventFrameCanvas canvas;
        cv::Mat frame;
        QVERIFY(!canvas.takeDrawnFrame(frame));
        QVERIFY(frame.empty());

        draw(canvas, {Event2D(1, 2, 1, 1)});
        draw(canvas, {Event2D(3, 4, 0, 2)});
        QVERIFY(canvas.takeDrawnFrame(frame));
        const QImage both = matToPixmap(frame).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(both.pixel(1, 2), kOn);
        QCOMPARE(both.pixel(3, 4), kOff);

        QVERIFY(!canvas.takeDrawnFrame(frame));
        QCOMPARE(matToPixmap(frame).toImage().convertToFormat(QImage::Format_RGB32), both);

        // An empty run counts: a quiet slice still gives its grey frame.
        const Event2D event(1, 1, 1, 1);
        canvas.drawEvents(&event, &event);
        QVERIFY(canvas.takeDrawnFrame(frame));
        QCOMPARE(countDrawn(matToPixmap(frame).toImage().convertToFormat(QImage::Format_RGB32)), 0);

        // A plain hand-off consumes what was drawn, too.
        draw(canvas, {Event2D(5, 5, 1, 3)});
        QCOMPARE(countDrawn(handOff(canvas)), 1);
        QVERIFY(!canvas.takeDrawnFrame(frame));
    }

    void outOfRangeEventsLeaveTheImageUntouched_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("just right of the image") << 1280 << 0;
        QTest::newRow("just below the image") << 0 << 720;
        QTest::newRow("wide sensor") << 2047 << 100;
        QTest::newRow("both beyond") << 1280 << 720;
        QTest::newRow("largest coordinates") << 65535 << 65535;
    }

    void outOfRangeEventsLeaveTheImageUntouched()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        EventFrameCanvas canvas;
        draw(canvas, {Event2D(uint16_t(x), uint16_t(y), 1, 1), Event2D(3, 4, 0, 2)});
        const QImage image = handOff(canvas);
        QCOMPARE(countDrawn(image), 1);
        QCOMPARE(image.pixel(3, 4), kOff);
    }

    void emptyImageGivesNullPixmap() { QVERIFY(matToPixmap(cv::Mat()).isNull()); }

    // A recording of another size: the colour-mapped modes gather and paint
    // the frame at that size, before and after the mode is chosen.
    void colourMappedModesFollowTheFramesSize_data()
    {
        QTest::addColumn<bool>("modeFirst");
        QTest::newRow("size, then mode") << false;
        QTest::newRow("mode, then size") << true;
    }

    void colourMappedModesFollowTheFramesSize()
    {
        QFETCH(bool, modeFirst);
        EventFrameCanvas canvas;
        render::DisplaySettings count;
        count.mode = render::DisplayMode::Count;
        count.colourMap = render::ColourMap::Grey;
        if (modeFirst) canvas.setDisplaySettings(count);
        canvas.setSize(346, 260);
        if (!modeFirst) canvas.setDisplaySettings(count);
        draw(canvas, {Event2D(345, 259, 1, 1), Event2D(0, 0, 0, 2), Event2D(0, 0, 1, 3),
                      Event2D(346, 0, 1, 4), Event2D(1279, 719, 1, 5)});
        const QImage image = handOff(canvas);
        QCOMPARE(image.size(), QSize(346, 260));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 255, 255));  // 2 events: the largest count
        QCOMPARE(image.pixel(345, 259), qRgb(128, 128, 128));
        QCOMPARE(image.pixel(0, 1), qRgb(0, 0, 0));  // (346, 0) is outside, not on the next row
        QCOMPARE(canvas.handedOffLargestCount(), uint64_t(2));

        // Back to the sensor's size (a camera): the whole 1280 x 720 frame.
        canvas.setSize(1280, 720);
        draw(canvas, {Event2D(1279, 719, 1, 6)});
        const QImage sensor = handOff(canvas);
        QCOMPARE(sensor.size(), QSize(1280, 720));
        QCOMPARE(sensor.pixel(1279, 719), qRgb(255, 255, 255));
        QCOMPARE(sensor.pixel(0, 0), qRgb(0, 0, 0));
    }

    // Frame after frame in a colour-mapped mode, each frame shows its own
    // events only: the image a frame is painted into still holds the frame
    // before last, which no pixel may show. Back in the polarity mode, the
    // frames are grey again.
    void colourMappedFramesShowTheirOwnEventsOnly_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("count") << int(render::DisplayMode::Count);
        QTest::newRow("time surface") << int(render::DisplayMode::TimeSurface);
    }

    void colourMappedFramesShowTheirOwnEventsOnly()
    {
        QFETCH(int, mode);
        EventFrameCanvas canvas;
        render::DisplaySettings settings;
        settings.mode = render::DisplayMode(mode);
        settings.colourMap = render::ColourMap::Grey;
        canvas.setDisplaySettings(settings);
        const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
        for (int frame = 0; frame < 4; ++frame) {
            draw(canvas, {Event2D(uint16_t(10 + frame), 20, 1, uint64_t(100 + frame))});
            const QImage image = handOff(canvas);
            for (int earlier = 0; earlier < frame; ++earlier) QCOMPARE(image.pixel(10 + earlier, 20), black);
            QCOMPARE(image.pixel(10 + frame, 20), white);
            QCOMPARE(image.pixel(0, 0), black);
        }
        canvas.setDisplaySettings(render::DisplaySettings());
        draw(canvas, {Event2D(30, 20, 1, 200)});
        const QImage polarity = handOff(canvas);
        QCOMPARE(countDrawn(polarity), 1);
        QCOMPARE(canvas.handedOffLargestCount(), uint64_t(0));
        // The next frame starts grey as well, though it is painted into an
        // image of the colour-mapped mode.
        draw(canvas, {Event2D(31, 20, 0, 201)});
        QCOMPARE(countDrawn(handOff(canvas)), 1);
    }

    // Two producers draw every pixel of their half exactly once while the GUI
    // thread keeps handing off frames: every event lands in exactly one frame.
    // Each producer waits half way for a hand-off, so frames are surely taken
    // while both draw.
    void concurrentDrawingAndHandOff()
    {
        EventFrameCanvas canvas;
        std::atomic<int> producersDone{0};
        std::atomic<int> frames{0};
        auto producer = [&](int firstRow, uint8_t polarity) {
            std::vector<Event2D> run;
            run.reserve(1280);
            for (int y = firstRow; y < firstRow + 360; ++y) {
                if (y == firstRow + 180) {
                    const int seen = frames.load();
                    while (frames.load() < seen + 2) std::this_thread::yield();
                }
                run.clear();
                for (int x = 0; x < 1280; ++x)
                    run.emplace_back(uint16_t(x), uint16_t(y), polarity, uint64_t(y));
                canvas.drawEvents(run.data(), run.data() + run.size());
            }
            ++producersDone;
        };
        std::thread top(producer, 0, 1);
        std::thread bottom(producer, 360, 0);

        long long drawn = 0;
        int partialFrames = 0;
        do {
            const int inFrame = countDrawn(handOff(canvas));
            partialFrames += inFrame > 0 && inFrame < 1280 * 720;
            drawn += inFrame;
            ++frames;
        } while (producersDone.load() < 2);
        top.join();
        bottom.join();
        drawn += countDrawn(handOff(canvas));
        QCOMPARE(drawn, 1280LL * 720LL);
        QVERIFY(partialFrames >= 1);
    }
};

QTEST_MAIN(TestEventFrameCanvas)
#include "tst_EventFrameCanvas.moc"
