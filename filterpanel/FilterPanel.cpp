/*
 * Builds and runs the filters-and-display dialog. The widgets hold the state: filterSettings() and
 * displaySettings() read it back on each call, and config() adds the mask path for the settings
 * file. User edits emit filtersChanged() or displayChanged() at once. The setters called from
 * outside block the widgets' signals while they fill them, then emit one signal or none. The
 * hot-pixel mask is a shared pointer kept with the path of its PNG file. The sensor size from
 * setSensorSize() is the size masks are loaded at and the size the region is reset to.
 */
#include "filterpanel/FilterPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <string>

#include "filters/hotPixelMaskFile.h"

namespace {

// Keyboard tracking is off, so a typed value emits valueChanged only when editing ends (Enter or
// focus loss). No signal is sent for partial numbers, such as 1 while 1000 is being typed.
QSpinBox* spin(int minimum, int maximum, int value, const QString& suffix = QString())
{
    auto* s = new QSpinBox;
    s->setRange(minimum, maximum);
    s->setValue(value);
    s->setSuffix(suffix);
    s->setKeyboardTracking(false);
    return s;
}

// The modes and maps in the order of their combo boxes.
const render::DisplayMode kModes[] = {render::DisplayMode::Polarity, render::DisplayMode::OnOnly,
                                      render::DisplayMode::OffOnly, render::DisplayMode::TimeSurface,
                                      render::DisplayMode::Count};
// Index i of each combo box is entry i of its array. setConfig() and displaySettings() rely on
// both arrays matching the items' order, and setConfig() loops over 5 modes and 3 maps.
const render::ColourMap kMaps[] = {render::ColourMap::Polarity, render::ColourMap::Grey,
                                   render::ColourMap::Viridis};

}  // namespace

FilterPanel::FilterPanel(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Filters and display"));
    setObjectName("FilterPanel");

    auto* filtersBox = new QGroupBox(tr("Filters"));
    auto* grid = new QGridLayout(filtersBox);
    int row = 0;

    regionCheck = new QCheckBox(tr("&Region of interest"));
    regionCheck->setToolTip(tr("Shift+drag on the view draws the region"));
    // Width and height start at 1 rather than 0, so the spin boxes never hold an empty region.
    // clearRegion() replaces the 1280 x 720 starting size with the sensor size.
    regionX = spin(0, 65535, 0, " x");
    regionY = spin(0, 65535, 0, " y");
    regionWidth = spin(1, 65535, 1280, " w");
    regionHeight = spin(1, 65535, 720, " h");
    regionClear = new QPushButton(tr("Clear"));
    regionClear->setToolTip(tr("Turn the region off and reset it to the whole sensor"));
    auto* regionRow = new QHBoxLayout;
    for (QWidget* w :
         {static_cast<QWidget*>(regionX), static_cast<QWidget*>(regionY), static_cast<QWidget*>(regionWidth),
          static_cast<QWidget*>(regionHeight), static_cast<QWidget*>(regionClear)})
        regionRow->addWidget(w);
    grid->addWidget(regionCheck, row, 0);
    grid->addLayout(regionRow, row++, 1);

    flipXCheck = new QCheckBox(tr("Flip &horizontal"));
    flipYCheck = new QCheckBox(tr("Flip &vertical"));
    auto* flipRow = new QHBoxLayout;
    // Flip horizontal sits in the label column, and flip vertical to its right in the same row.
    flipRow->addWidget(flipYCheck);
    flipRow->addStretch();
    grid->addWidget(flipXCheck, row, 0);
    grid->addLayout(flipRow, row++, 1);

    hotCheck = new QCheckBox(tr("Hot &pixels"));
    // The span is in milliseconds, from 1 to 600000; learnSpanUs() turns it into microseconds.
    learnSpan = spin(1, 600000, 1000, " ms");
    learnSpan->setToolTip(tr("Learn counts the events of this span"));
    learnButton = new QPushButton(tr("&Learn"));
    learnButton->setToolTip(
        tr("Count the events of the span: pixels firing more than 10 times the mean "
           "(and at least 20 times) are hot"));
    loadButton = new QPushButton(tr("Load..."));
    loadButton->setToolTip(tr("Load a mask from a PNG image of the sensor's size (white = hot)"));
    saveButton = new QPushButton(tr("Save..."));
    saveButton->setToolTip(tr("Save the mask as a PNG image (white = hot)"));
    hotCount = new QLabel;
    auto* hotRow = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(learnSpan), static_cast<QWidget*>(learnButton),
                       static_cast<QWidget*>(loadButton), static_cast<QWidget*>(saveButton),
                       static_cast<QWidget*>(hotCount)})
        hotRow->addWidget(w);
    grid->addWidget(hotCheck, row, 0);
    grid->addLayout(hotRow, row++, 1);

    refractoryCheck = new QCheckBox(tr("Re&fractory"));
    refractorySpin = spin(0, 100000000, 1000, " us");
    grid->addWidget(refractoryCheck, row, 0);
    grid->addWidget(refractorySpin, row++, 1);

    activityCheck = new QCheckBox(tr("&Background activity"));
    activityWindow = spin(0, 100000000, 10000, " us");
    activityNeighbours = spin(0, 8, 1, tr(" of 8 neighbours"));
    activityNeighbours->setPrefix(tr("at least "));
    auto* activityRow = new QHBoxLayout;
    activityRow->addWidget(activityWindow);
    activityRow->addWidget(activityNeighbours);
    grid->addWidget(activityCheck, row, 0);
    grid->addLayout(activityRow, row++, 1);

    rates = new QLabel;
    rates->setObjectName("filterRates");
    // The rates label spans both columns of the grid.
    grid->addWidget(rates, row++, 0, 1, 2);

    auto* displayBox = new QGroupBox(tr("Display"));
    auto* form = new QFormLayout(displayBox);
    modeCombo = new QComboBox;
    modeCombo->addItems(
        {tr("Polarity"), tr("ON only"), tr("OFF only"), tr("Time surface"), tr("Event count")});
    mapCombo = new QComboBox;
    mapCombo->addItems({tr("Polarity"), tr("Grey"), tr("Viridis")});
    // Index 2 is Viridis, the same default as FilterConfig::load().
    mapCombo->setCurrentIndex(2);
    tauSpin = spin(1, 100000000, 30000, " us");
    signedCheck = new QCheckBox(tr("Signed by polarity"));
    logCheck = new QCheckBox(tr("Logarithmic"));
    form->addRow(tr("Display &mode"), modeCombo);
    form->addRow(tr("&Colour map"), mapCombo);
    form->addRow(tr("Time surface &tau"), tauSpin);
    form->addRow(QString(), signedCheck);
    form->addRow(tr("Event count"), logCheck);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filtersBox);
    layout->addWidget(displayBox);

    // Toggling a filter also enables or disables its own fields, so updateEnabled() runs before
    // the signal.
    for (QCheckBox* c : {regionCheck, flipXCheck, flipYCheck, hotCheck, refractoryCheck, activityCheck})
        connect(c, &QCheckBox::toggled, this, [this]() {
            updateEnabled();
            emit filtersChanged();
        });
    // These emit even while their filter is off; filterSettings() reports the values alongside the
    // on flags.
    for (QSpinBox* s :
         {regionX, regionY, regionWidth, regionHeight, refractorySpin, activityWindow, activityNeighbours})
        connect(s, &QSpinBox::valueChanged, this, &FilterPanel::filtersChanged);
    connect(regionClear, &QPushButton::clicked, this, &FilterPanel::clearRegion);
    // The button only emits learnRequested(); setHotPixelMask() is the way in for a learned mask.
    connect(learnButton, &QPushButton::clicked, this, &FilterPanel::learnRequested);
    connect(loadButton, &QPushButton::clicked, this, &FilterPanel::loadMask);
    connect(saveButton, &QPushButton::clicked, this, &FilterPanel::saveMask);
    for (QComboBox* c : {modeCombo, mapCombo})
        connect(c, &QComboBox::currentIndexChanged, this, [this]() {
            updateEnabled();
            emit displayChanged();
        });
    connect(tauSpin, &QSpinBox::valueChanged, this, &FilterPanel::displayChanged);
    for (QCheckBox* c : {signedCheck, logCheck})
        connect(c, &QCheckBox::toggled, this, &FilterPanel::displayChanged);

    // With no mask yet, this shows no mask and disables Save.
    showMaskCount();
    updateEnabled();
}

void FilterPanel::setConfig(const FilterConfig& config)
{
    // Blocks every field's signals while they are filled, so neither filtersChanged() nor
    // displayChanged() is sent, per field or at the end. The blockers last to the end of the
    // method.
    const QSignalBlocker blockers[] = {QSignalBlocker(regionCheck),
                                       QSignalBlocker(regionX),
                                       QSignalBlocker(regionY),
                                       QSignalBlocker(regionWidth),
                                       QSignalBlocker(regionHeight),
                                       QSignalBlocker(flipXCheck),
                                       QSignalBlocker(flipYCheck),
                                       QSignalBlocker(hotCheck),
                                       QSignalBlocker(refractoryCheck),
                                       QSignalBlocker(refractorySpin),
                                       QSignalBlocker(activityCheck),
                                       QSignalBlocker(activityWindow),
                                       QSignalBlocker(activityNeighbours),
                                       QSignalBlocker(modeCombo),
                                       QSignalBlocker(mapCombo),
                                       QSignalBlocker(tauSpin),
                                       QSignalBlocker(signedCheck),
                                       QSignalBlocker(logCheck)};
    const filters::FilterSettings& f = config.filters;
    // An empty region leaves the check off and the spin boxes at their current values, since they
    // could not hold a width or height of 0.
    regionCheck->setChecked(f.regionOn && !f.region.empty());
    if (!f.region.empty()) {
        regionX->setValue(f.region.x);
        regionY->setValue(f.region.y);
        regionWidth->setValue(f.region.width);
        regionHeight->setValue(f.region.height);
    }
    flipXCheck->setChecked(f.flipX);
    flipYCheck->setChecked(f.flipY);
    hotCheck->setChecked(f.hotPixelsOn);
    refractoryCheck->setChecked(f.refractoryOn);
    // Values above the spin box maximum are cut before narrowing to int, so a stored 200000000 us
    // shows as 100000000.
    refractorySpin->setValue(int(std::min<uint64_t>(f.refractoryUs, uint64_t(refractorySpin->maximum()))));
    activityCheck->setChecked(f.activityOn);
    activityWindow->setValue(int(std::min<uint64_t>(f.activityUs, uint64_t(activityWindow->maximum()))));
    activityNeighbours->setValue(int(f.activityNeighbours));
    // A mode or map not in the arrays leaves the combo box where it was.
    for (int i = 0; i < 5; ++i)
        if (kModes[i] == config.display.mode) modeCombo->setCurrentIndex(i);
    for (int i = 0; i < 3; ++i)
        if (kMaps[i] == config.display.colourMap) mapCombo->setCurrentIndex(i);
    tauSpin->setValue(int(std::min<uint64_t>(config.display.tauUs, uint64_t(tauSpin->maximum()))));
    signedCheck->setChecked(config.display.signedSurface);
    logCheck->setChecked(config.display.logCount);
    // The path is kept even when the file fails to load, so config() returns it. The mask is read
    // at the current sensor size, and a failure leaves no mask.
    maskPath = config.hotPixelMaskPath;
    mask.reset();
    if (!maskPath.isEmpty()) {
        filters::HotPixelMask loaded;
        std::string error;
        if (filters::loadHotPixelMask(maskPath.toStdString(), sensorWidth, sensorHeight, loaded, error))
            mask = std::make_shared<filters::HotPixelMask>(std::move(loaded));
    }
    showMaskCount();
    updateEnabled();
}

FilterConfig FilterPanel::config() const
{
    FilterConfig c;
    c.filters = filterSettings();
    // The settings file keeps the mask only as its path, so the mask itself is dropped here.
    c.filters.hotPixels.reset();
    c.hotPixelMaskPath = maskPath;
    c.display = displaySettings();
    return c;
}

filters::FilterSettings FilterPanel::filterSettings() const
{
    filters::FilterSettings f;
    f.regionOn = regionCheck->isChecked();
    // The spin box ranges stay within 0 to 65535, so these narrowings do not wrap.
    f.region = {uint16_t(regionX->value()), uint16_t(regionY->value()), uint16_t(regionWidth->value()),
                uint16_t(regionHeight->value())};
    f.flipX = flipXCheck->isChecked();
    f.flipY = flipYCheck->isChecked();
    f.hotPixelsOn = hotCheck->isChecked();
    // Shares the panel's mask: the pointer is copied, not the mask.
    f.hotPixels = mask;
    f.refractoryOn = refractoryCheck->isChecked();
    f.refractoryUs = uint64_t(refractorySpin->value());
    f.activityOn = activityCheck->isChecked();
    f.activityUs = uint64_t(activityWindow->value());
    f.activityNeighbours = uint32_t(activityNeighbours->value());
    return f;
}

render::DisplaySettings FilterPanel::displaySettings() const
{
    render::DisplaySettings d;
    // currentIndex() is -1 for an empty combo box; max() keeps the array index at 0 in that case.
    d.mode = kModes[std::max(modeCombo->currentIndex(), 0)];
    d.colourMap = kMaps[std::max(mapCombo->currentIndex(), 0)];
    d.tauUs = uint64_t(tauSpin->value());
    d.signedSurface = signedCheck->isChecked();
    d.logCount = logCheck->isChecked();
    return d;
}

void FilterPanel::setSensorSize(int width, int height)
{
    // The same size needs no work, and returning here avoids a needless filtersChanged().
    if (width == sensorWidth && height == sensorHeight) return;
    sensorWidth = width;
    sensorHeight = height;
    // A mask of another size does not fit this sensor, so it is dropped and the filters change. A
    // mask of the new size is kept.
    if (mask && (mask->width() != width || mask->height() != height)) {
        mask.reset();
        showMaskCount();
        emit filtersChanged();
    }
}

void FilterPanel::setRegion(const filters::Region& region)
{
    {
        // The blockers last only for this inner block. One filtersChanged() is sent after the
        // fields are set instead of one per field, and the widgets emit again afterwards.
        const QSignalBlocker blockers[] = {QSignalBlocker(regionCheck), QSignalBlocker(regionX),
                                           QSignalBlocker(regionY), QSignalBlocker(regionWidth),
                                           QSignalBlocker(regionHeight)};
        regionX->setValue(region.x);
        regionY->setValue(region.y);
        // Width and height are raised to the spin box minimum of 1, and an empty region turns the
        // check off.
        regionWidth->setValue(std::max<int>(region.width, 1));
        regionHeight->setValue(std::max<int>(region.height, 1));
        regionCheck->setChecked(!region.empty());
    }
    updateEnabled();
    emit filtersChanged();
}

void FilterPanel::clearRegion()
{
    {
        const QSignalBlocker blockers[] = {QSignalBlocker(regionCheck), QSignalBlocker(regionX),
                                           QSignalBlocker(regionY), QSignalBlocker(regionWidth),
                                           QSignalBlocker(regionHeight)};
        regionCheck->setChecked(false);
        regionX->setValue(0);
        regionY->setValue(0);
        // Resets the region to the whole sensor at its current size.
        regionWidth->setValue(sensorWidth);
        regionHeight->setValue(sensorHeight);
    }
    updateEnabled();
    emit filtersChanged();
}

void FilterPanel::setHotPixelMask(const filters::HotPixelMask& learned)
{
    // Copies the learned mask into a new shared one. Earlier holders of the old pointer, such as a
    // FilterSettings from filterSettings(), keep the old mask.
    mask = std::make_shared<filters::HotPixelMask>(learned);
    // A learned mask has no file; loadMask() sets the path again after this call.
    maskPath.clear();
    showMaskCount();
    {
        // Blocked so the toggled handler does not send a second filtersChanged().
        const QSignalBlocker blocker(hotCheck);
        hotCheck->setChecked(true);
    }
    updateEnabled();
    emit filtersChanged();
}

uint64_t FilterPanel::learnSpanUs() const
{
    return uint64_t(learnSpan->value()) * 1000;
}

void FilterPanel::loadMask()
{
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Load hot-pixel mask"), maskPath, tr("PNG images (*.png)"));
    // An empty path means the file dialog was cancelled.
    if (path.isEmpty()) return;
    filters::HotPixelMask loaded;
    std::string error;
    // The file is read at the current sensor size. On failure the error is shown, and the current
    // mask and path stay.
    if (!filters::loadHotPixelMask(path.toStdString(), sensorWidth, sensorHeight, loaded, error)) {
        QMessageBox::warning(this, tr("Load hot-pixel mask"), QString::fromStdString(error));
        return;
    }
    setHotPixelMask(loaded);
    // Set after setHotPixelMask(), which clears the path.
    maskPath = path;
}

void FilterPanel::saveMask()
{
    // Save is disabled without a mask, and this return also covers a direct call when there is
    // none.
    if (!mask) return;
    QString path =
        QFileDialog::getSaveFileName(this, tr("Save hot-pixel mask"), maskPath, tr("PNG images (*.png)"));
    if (path.isEmpty()) return;
    // Adds the extension when it is missing, in any letter case: mask becomes mask.png, and
    // MASK.PNG stays as it is.
    if (!path.endsWith(".png", Qt::CaseInsensitive)) path += ".png";
    std::string error;
    if (!filters::saveHotPixelMask(*mask, path.toStdString(), error)) {
        QMessageBox::warning(this, tr("Save hot-pixel mask"), QString::fromStdString(error));
        return;
    }
    // The path is remembered only after a successful save, and config() returns it from then on.
    maskPath = path;
}

void FilterPanel::showMaskCount()
{
    const uint64_t n = mask ? mask->hotCount() : 0;
    // %n picks the plural form for the count from the translation.
    hotCount->setText(mask ? tr("%n hot pixel(s)", nullptr, int(n)) : tr("no mask"));
    saveButton->setEnabled(mask != nullptr);
}

void FilterPanel::showRates(double inPerSecond, double outPerSecond)
{
    // The C locale keeps the number format independent of the system's locale; 'f' with 0 decimals
    // rounds, so 1234.6 shows as 1235.
    const QLocale c = QLocale::c();
    rates->setText(tr("events in %1/s, out %2/s")
                       .arg(c.toString(inPerSecond, 'f', 0), c.toString(outPerSecond, 'f', 0)));
}

QString FilterPanel::ratesText() const
{
    return rates->text();
}

void FilterPanel::updateEnabled()
{
    const bool region = regionCheck->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(regionX), static_cast<QWidget*>(regionY),
                       static_cast<QWidget*>(regionWidth), static_cast<QWidget*>(regionHeight)})
        w->setEnabled(region);
    refractorySpin->setEnabled(refractoryCheck->isChecked());
    activityWindow->setEnabled(activityCheck->isChecked());
    activityNeighbours->setEnabled(activityCheck->isChecked());
    // Reads the display settings back from the combo boxes, so the mode just chosen decides which
    // fields are enabled.
    const render::DisplaySettings d = displaySettings();
    mapCombo->setEnabled(d.usesColourMap());
    tauSpin->setEnabled(d.mode == render::DisplayMode::TimeSurface);
    signedCheck->setEnabled(d.mode == render::DisplayMode::TimeSurface);
    logCheck->setEnabled(d.mode == render::DisplayMode::Count);
    // The rates line is shown only while filterSettings().anyOn() holds.
    rates->setVisible(filterSettings().anyOn());
}
