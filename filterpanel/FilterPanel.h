#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

#include "filterpanel/FilterConfig.h"
#include "filters/FilterSettings.h"
#include "filters/HotPixelMask.h"
#include "render/DisplayMode.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;

// "Filters and display": each filter of the chain on or off with its
// parameters, the hot-pixel mask (learned, loaded, saved), the display mode
// with its colour map, and the events in and out per second while a filter
// is on. A window of its own beside the viewer (not modal). Every change is
// reported at once by filtersChanged() or displayChanged().
class FilterPanel : public QDialog {
    Q_OBJECT

public:
    explicit FilterPanel(QWidget* parent = nullptr);

    // The controls show the configuration (the mask file, if any, is loaded
    // for the sensor's size); no signal.
    void setConfig(const FilterConfig& config);
    FilterConfig config() const;
    filters::FilterSettings filterSettings() const;
    render::DisplaySettings displaySettings() const;

    // The sensor whose events are filtered: the region's limits and the
    // mask's size.
    void setSensorSize(int width, int height);
    // A region drawn on the view (sensor coordinates): shown and turned on.
    void setRegion(const filters::Region& region);
    // A learned mask: kept (not yet saved to a file) and turned on.
    void setHotPixelMask(const filters::HotPixelMask& mask);
    std::shared_ptr<const filters::HotPixelMask> hotPixelMask() const { return mask; }
    // The span "Learn" counts over, microseconds.
    uint64_t learnSpanUs() const;
    // Events in and out per second; hidden while no filter is on.
    void showRates(double inPerSecond, double outPerSecond);
    QString ratesText() const;

Q_SIGNALS:
    void filtersChanged();
    void displayChanged();
    // "Learn": the source counts its events over the span.
    void learnRequested();

private Q_SLOTS:
    void clearRegion();
    void loadMask();
    void saveMask();

private:
    void showMaskCount();
    void updateEnabled();

    int sensorWidth = 1280;
    int sensorHeight = 720;
    std::shared_ptr<const filters::HotPixelMask> mask;
    QString maskPath;

    QCheckBox* regionCheck;
    QSpinBox* regionX;
    QSpinBox* regionY;
    QSpinBox* regionWidth;
    QSpinBox* regionHeight;
    QPushButton* regionClear;
    QCheckBox* flipXCheck;
    QCheckBox* flipYCheck;
    QCheckBox* hotCheck;
    QSpinBox* learnSpan;
    QPushButton* learnButton;
    QPushButton* loadButton;
    QPushButton* saveButton;
    QLabel* hotCount;
    QCheckBox* refractoryCheck;
    QSpinBox* refractorySpin;
    QCheckBox* activityCheck;
    QSpinBox* activityWindow;
    QSpinBox* activityNeighbours;
    QComboBox* modeCombo;
    QComboBox* mapCombo;
    QSpinBox* tauSpin;
    QCheckBox* signedCheck;
    QCheckBox* logCheck;
    QLabel* rates;
};
