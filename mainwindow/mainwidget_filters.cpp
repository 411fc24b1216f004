// File > Filters...: the panel of the filters and the display mode, wired to
// the playback, the live camera and the canvas; the region drawn with
// Shift+drag on the view; the colour bar over the view's right edge; the
// events in and out per second; the settings kept in config.ini.
#include <QAction>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include "display/CustomGraphicsView.h"
#include "display/ShowImageForm.h"
#include "filterpanel/ColourBar.h"
#include "filterpanel/FilterConfig.h"
#include "filterpanel/FilterPanel.h"
#include "filterpanel/RegionDragInput.h"
#include "filters/HotPixelLearner.h"
#include "formats/openRecording.h"
#include "mainwindow/MainWidget.h"
#include "mainwindow/WindowActions.h"
#include "platform/driverPath.h"
#include "sources/LiveCameraController.h"
#include "sources/NetworkStreamController.h"
#include "sources/PlaybackController.h"

namespace {

// The one name for the load at start and for the save after each change.
const char* const kConfigFile = "config.ini";

}  // namespace

void MainWidget::initFilters()
{
    filterPanel = new FilterPanel(this);
    // Loaded before any of the connections below exist, so this neither applies nor saves; the two
    // calls at the end of the function push it out.
    filterPanel->setConfig(FilterConfig::load(kConfigFile));

    filtersAction = new QAction(tr("Filters..."), this);
    filtersAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    filtersAction->setShortcutContext(Qt::WindowShortcut);
    filtersAction->setShortcutVisibleInContextMenu(false);
    // Held by the window so that Ctrl+F works while the File menu is closed.
    addAction(filtersAction);
    // After the exports, before the separator above Quit.
    const QList<QAction*> entries = fileMenu->actions();
    const qsizetype quit = entries.indexOf(actions->quit);
    // Inserted before the entry just above Quit; when Quit is the first entry, it goes right
    // before Quit.
    fileMenu->insertAction(quit > 0 ? entries[quit - 1] : actions->quit, filtersAction);
    connect(filtersAction, &QAction::triggered, this, [this]() {
        filterPanel->show();
        filterPanel->raise();
        filterPanel->activateWindow();
    });

    CustomGraphicsView* view = showImageForm->graphicsView();
    colourBar = new ColourBar(view);
    colourBar->hide();
    // Events in and out per second under the image while a filter is on.
    filterRateLabel = new QLabel(view);
    filterRateLabel->setObjectName("filterRateStrip");
    filterRateLabel->setStyleSheet(
        "QLabel { background: rgba(0, 0, 0, 160); color: white; padding: 2px 6px; }");
    filterRateLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    filterRateLabel->hide();
    // Sized from the canvas now; followFrameSize resizes it when a recording starts or a camera
    // opens.
    regionInput = new RegionDragInput(view, QSize(canvas.width(), canvas.height()));
    connect(regionInput, &RegionDragInput::regionDrawn, this, [this](const QRect& shown) {
        // The view shows the events after the flips: the region is in the
        // sensor's coordinates, before them.
        const filters::FilterSettings f = filterPanel->filterSettings();
        const QSize sensor = filterSensorSize();
        const filters::Region r = [&] {
            QRect s = shown;
            const int w = sensor.width();
            const int h = sensor.height();
            // Mirrored across the sensor: with a width of 640, a shown rectangle at x 100 and
            // width 50 starts at 640 - 150 = 490.
            if (f.flipX) s.moveLeft(w - (s.x() + s.width()));
            if (f.flipY) s.moveTop(h - (s.y() + s.height()));
            // Clipped to the sensor, so the uint16_t casts below get no negative values; a
            // rectangle wholly outside the sensor intersects to nothing.
            s = s.intersected(QRect(0, 0, w, h));
            return filters::Region{uint16_t(s.x()), uint16_t(s.y()), uint16_t(s.width()),
                                   uint16_t(s.height())};
        }();
        if (!r.empty()) filterPanel->setRegion(r);
    });

    connect(filterPanel, &FilterPanel::filtersChanged, this, &MainWidget::applyFilters);
    connect(filterPanel, &FilterPanel::displayChanged, this, &MainWidget::applyDisplay);
    // What the user changes is kept for the next start.
    for (auto changed : {&FilterPanel::filtersChanged, &FilterPanel::displayChanged})
        connect(filterPanel, changed, this, [this]() { filterPanel->config().save(kConfigFile); });
    connect(filterPanel, &FilterPanel::learnRequested, this, &MainWidget::learnHotPixels);
    // A recording's frames have its own size, a camera's the sensor's.
    connect(playback.get(), &PlaybackController::started, this,
            [this]() { followFrameSize(QSize(canvas.width(), canvas.height())); });
    // When a recording starts, both sizes come from the canvas. When a camera opens, the sensor
    // size is the camera's own, while the region input still takes the canvas's.
    connect(live.get(), &LiveCameraController::opened, this, [this]() {
        if (const auto camera = live->camera())
            followFrameSize(QSize(camera->getWidth(), camera->getHeight()));
    });

    filterRateTimer = new QTimer(this);
    connect(filterRateTimer, &QTimer::timeout, this, &MainWidget::showFilterRates);
    // Every 500 ms; the rate divides by the measured time, so a late tick gives no wrong figure.
    filterRateTimer->start(500);

    // Pushes the loaded settings to the three sources and the canvas once, as the connections
    // above fire only on later changes.
    applyFilters();
    applyDisplay();
}

void MainWidget::applyFilters()
{
    // All three sources get the same settings whichever is in use, so switching source keeps the
    // filters.
    const filters::FilterSettings settings = filterPanel->filterSettings();
    playback->setFilterSettings(settings);
    live->setFilterSettings(settings);
    stream->setFilterSettings(settings);
}

void MainWidget::applyDisplay()
{
    const render::DisplaySettings display = filterPanel->displaySettings();
    canvas.setDisplaySettings(display);
    colourBar->setVisible(display.usesColourMap());
    // Places and rescales the colour bar at once, instead of at the next tick.
    showFilterRates();
}

QSize MainWidget::filterSensorSize()
{
    if (sourceMode == kLiveCamera && live->isOpen())
        return QSize(live->camera()->getWidth(), live->camera()->getHeight());
    return QSize(canvas.width(), canvas.height());
}

void MainWidget::followFrameSize(QSize sensor)
{
    regionInput->setImageSize(QSize(canvas.width(), canvas.height()));
    filterPanel->setSensorSize(sensor.width(), sensor.height());
}

render::FrameLook MainWidget::currentFrameLook() const
{
    return {filterPanel->filterSettings(), filterPanel->displaySettings()};
}

void MainWidget::learnHotPixels()
{
    // A streaming camera or a stream learns from its own next events; showFilterRates picks up the
    // mask later, within a tick of its being ready.
    if (sourceMode == kLiveCamera && live->isStreaming()) {
        // The stream's next span; showFilterRates() takes the mask.
        live->learnHotPixels(filterPanel->learnSpanUs());
        return;
    }
    if (sourceMode == kNetworkStream && stream->isConnected()) {
        stream->learnHotPixels(filterPanel->learnSpanUs());
        return;
    }
    if (!playback->isOpen()) {
        showNotice(tr("Learn counts the events of a recording or of the streaming camera"));
        return;
    }
    // A reader of its own, of the recording's format: the playback's stays
    // where it is. The mask has the frames' size, as the playback's filters.
    auto reader =
        orvane::formats::openRecording(driverPath(playback->path()), playback->openOptions()).reader;
    // A reader that cannot be opened leaves the mask as it was, with no notice.
    if (!reader) return;
    // Counted here and synchronously, from the recording's start timestamp for learnSpanUs, not
    // from the current position.
    const filters::HotPixelMask mask = filters::learnHotPixels(
        *reader, playback->startTimestamp(), filterPanel->learnSpanUs(), canvas.width(), canvas.height());
    filterPanel->setHotPixelMask(mask);
}

void MainWidget::showFilterRates()
{
    if (const auto learned = live->takeLearnedMask()) filterPanel->setHotPixelMask(*learned);
    if (const auto learned = stream->takeLearnedMask()) filterPanel->setHotPixelMask(*learned);
    // Totals over all three sources, so the figure does not depend on which one is active.
    const uint64_t in = playback->filteredEventsIn() + live->filteredEventsIn() + stream->filteredEventsIn();
    const uint64_t out =
        playback->filteredEventsOut() + live->filteredEventsOut() + stream->filteredEventsOut();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // The first call only records a baseline, and the time check also keeps the division off zero.
    // Example: 10000 events in over 500 ms show as 20000 per second.
    if (ratesLastMs != 0 && now > ratesLastMs) {
        const double seconds = double(now - ratesLastMs) / 1000.0;
        filterPanel->showRates(double(in - ratesLastIn) / seconds, double(out - ratesLastOut) / seconds);
    }
    CustomGraphicsView* view = showImageForm->graphicsView();
    const bool filtering = filterPanel->filterSettings().anyOn();
    if (filtering) {
        filterRateLabel->setText(filterPanel->ratesText());
        filterRateLabel->adjustSize();
        filterRateLabel->move(4, view->height() - filterRateLabel->height() - 4);
    }
    // Hidden while no filter is on, and also while the rates text is still empty.
    filterRateLabel->setVisible(filtering && !filterRateLabel->text().isEmpty());
    ratesLastIn = in;
    ratesLastOut = out;
    ratesLastMs = now;

    const render::DisplaySettings display = canvas.displaySettings();
    if (!display.usesColourMap()) return;
    // At the image's right edge, inside the view.
    const QRect image = view->mapFromScene(view->sceneRect()).boundingRect().intersected(view->rect());
    // QRect::right() is inclusive, hence the + 1: an image over x 0..639 gives 640, and a 20-pixel
    // bar then starts at 616.
    const int right = image.isEmpty() ? view->width() : image.right() + 1;
    // The height is the image's less 8 pixels, but never under 60.
    colourBar->setGeometry(std::max(right - colourBar->width() - 4, 0), std::max(image.top(), 0) + 4,
                           colourBar->width(),
                           std::max((image.isEmpty() ? view->height() : image.height()) - 8, 60));
    if (display.mode == render::DisplayMode::TimeSurface) {
        // A time surface maps to 0..1, or to -1..1 when it is signed.
        colourBar->setScale(display.colourMap, display.signedSurface, "1",
                            display.signedSurface ? "-1" : "0");
    } else {
        // Other modes scale from zero to the largest count the canvas last handed off.
        colourBar->setScale(display.colourMap, false, QString::number(canvas.handedOffLargestCount()), "0");
    }
}
