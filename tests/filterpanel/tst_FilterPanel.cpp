// The filters and display panel: its controls make the settings, a drawn
// region and a learned mask turn their filter on, and the settings file
// keeps them under keys of their own beside the window's other settings.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include "filterpanel/ColourBar.h"
#include "filterpanel/FilterConfig.h"
#include "filterpanel/FilterPanel.h"

namespace {

template <typename T>
T* child(FilterPanel& panel, const QString& text)
{
    for (T* w : panel.findChildren<T*>()) {
        if constexpr (std::is_same_v<T, QCheckBox> || std::is_same_v<T, QPushButton>) {
            if (w->text() == text) return w;
        }
    }
    return nullptr;
}

}  // namespace

class FilterPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each check box turns its filter on, reported at once.
    void checkBoxesTurnFiltersOn()
    {
        FilterPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy changed(&panel, &FilterPanel::filtersChanged);
        QVERIFY(!panel.filterSettings().anyOn());
        struct Case {
            const char* text;
            bool filters::FilterSettings::*flag;
        };
        const Case cases[] = {
            {"&Region of interest", &filters::FilterSettings::regionOn},
            {"Flip &horizontal", &filters::FilterSettings::flipX},
            {"Flip &vertical", &filters::FilterSettings::flipY},
            {"Hot &pixels", &filters::FilterSettings::hotPixelsOn},
            {"Re&fractory", &filters::FilterSettings::refractoryOn},
            {"&Background activity", &filters::FilterSettings::activityOn},
        };
        int expected = 0;
        for (const Case& c : cases) {
            QCheckBox* box = child<QCheckBox>(panel, c.text);
            QVERIFY2(box, c.text);
            QVERIFY(!(panel.filterSettings().*c.flag));
            QTest::mouseClick(box, Qt::LeftButton);
            QCOMPARE(changed.size(), ++expected);
            QVERIFY2(panel.filterSettings().*c.flag, c.text);
        }
        // The defaults of the parameters.
        const filters::FilterSettings s = panel.filterSettings();
        QCOMPARE(s.refractoryUs, uint64_t(1000));
        QCOMPARE(s.activityUs, uint64_t(10000));
        QCOMPARE(s.activityNeighbours, 1u);
    }

    // A region drawn on the view is shown and turned on; Clear turns it off.
    void drawnRegionAndClear()
    {
        FilterPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QSignalSpy changed(&panel, &FilterPanel::filtersChanged);
        panel.setRegion({10, 20, 30, 40});
        QCOMPARE(changed.size(), 1);
        filters::FilterSettings s = panel.filterSettings();
        QVERIFY(s.regionOn);
        QVERIFY(s.region == (filters::Region{10, 20, 30, 40}));
        QTest::mouseClick(child<QPushButton>(panel, "Clear"), Qt::LeftButton);
        QCOMPARE(changed.size(), 2);
        QVERIFY(!panel.filterSettings().regionOn);
    }

    // A learned mask is used and counted; a sensor of another size drops it.
    void learnedMask()
    {
        FilterPanel panel;
        panel.setSensorSize(64, 48);
        filters::HotPixelMask mask(64, 48);
        mask.setHot(3, 4, true);
        mask.setHot(5, 6, true);
        panel.setHotPixelMask(mask);
        const filters::FilterSettings s = panel.filterSettings();
        QVERIFY(s.hotPixelsOn);
        QVERIFY(s.hotPixels && s.hotPixels->hotCount() == 2);
        QVERIFY(panel.findChild<QLabel*>() != nullptr);
        bool shown = false;
        for (QLabel* l : panel.findChildren<QLabel*>()) shown = shown || l->text() == "2 hot pixel(s)";
        QVERIFY(shown);
        QSignalSpy changed(&panel, &FilterPanel::filtersChanged);
        panel.setSensorSize(1280, 720);
        QCOMPARE(changed.size(), 1);
        QVERIFY(!panel.filterSettings().hotPixels);
    }

    // The display mode, its colour map and options.
    void displayMode()
    {
        FilterPanel panel;
        QSignalSpy changed(&panel, &FilterPanel::displayChanged);
        QCOMPARE(panel.displaySettings().mode, render::DisplayMode::Polarity);
        const QList<QComboBox*> combos = panel.findChildren<QComboBox*>();
        QVERIFY(combos.size() >= 2);
        QComboBox* mode = combos[0];
        QComboBox* map = combos[1];
        QVERIFY(!map->isEnabled());  // polarity has no colour map
        mode->setCurrentIndex(3);
        QCOMPARE(panel.displaySettings().mode, render::DisplayMode::TimeSurface);
        QVERIFY(map->isEnabled());
        map->setCurrentIndex(1);
        QCOMPARE(panel.displaySettings().colourMap, render::ColourMap::Grey);
        QCOMPARE(panel.displaySettings().tauUs, uint64_t(30000));
        QCOMPARE(changed.size(), 2);
    }

    // The settings file: the filters' keys in [Filters]; the window's
    // section stays as it was, byte for byte.
    void configKeepsOtherKeys()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("config.ini");
        const QByteArray before =
            "[Setting]\noutput_raw_file_path=/tmp/out\nrecent_recordings=/a.raw, /b.raw\n";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        FilterConfig c;
        c.filters.regionOn = true;
        c.filters.region = {1, 2, 3, 4};
        c.filters.flipY = true;
        c.filters.activityOn = true;
        c.filters.activityUs = 2500;
        c.filters.activityNeighbours = 3;
        c.hotPixelMaskPath = "/masks/hot.png";
        c.display.mode = render::DisplayMode::Count;
        c.display.logCount = true;
        c.display.colourMap = render::ColourMap::Grey;
        c.save(path);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        QVERIFY2(after.contains(before), after.constData());
        QVERIFY(after.contains("[Filters]"));
        QVERIFY(after.contains("display_mode=count"));

        const FilterConfig loaded = FilterConfig::load(path);
        QVERIFY(loaded.filters.regionOn);
        QVERIFY(loaded.filters.region == (filters::Region{1, 2, 3, 4}));
        QVERIFY(loaded.filters.flipY && !loaded.filters.flipX);
        QCOMPARE(loaded.filters.activityUs, uint64_t(2500));
        QCOMPARE(loaded.filters.activityNeighbours, 3u);
        QCOMPARE(loaded.hotPixelMaskPath, QString("/masks/hot.png"));
        QVERIFY(loaded.display == c.display);

        // The panel shows what was loaded and gives it back.
        FilterPanel panel;
        panel.setConfig(loaded);
        QVERIFY(panel.displaySettings() == c.display);
        QVERIFY(panel.filterSettings().region == (filters::Region{1, 2, 3, 4}));
        // A missing file: the defaults.
        const FilterConfig none = FilterConfig::load(dir.filePath("none.ini"));
        QVERIFY(!none.filters.anyOn());
        QCOMPARE(none.display.mode, render::DisplayMode::Polarity);
    }

    // Every button says what it does.
    void buttonsHaveToolTips()
    {
        FilterPanel panel;
        const QList<QPushButton*> buttons = panel.findChildren<QPushButton*>();
        QCOMPARE(buttons.size(), 4);
        for (QPushButton* b : buttons) QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->text()));
    }

    // The rates show only while a filter is on.
    void ratesWhileFiltering()
    {
        FilterPanel panel;
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        panel.showRates(2000000, 500000);
        QCOMPARE(panel.ratesText(), QString("events in 2000000/s, out 500000/s"));
        QLabel* rates = panel.findChild<QLabel*>("filterRates");
        QVERIFY(rates && !rates->isVisible());
        QTest::mouseClick(child<QCheckBox>(panel, "Re&fractory"), Qt::LeftButton);
        QVERIFY(rates->isVisible());
    }
};

QTEST_MAIN(FilterPanelTest)
#include "tst_FilterPanel.moc"
