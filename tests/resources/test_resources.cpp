// The compiled-in resource tree: every image and the font the viewer uses load
// from their resource paths, look like what they stand for, and are there
// before main() without any explicit initialisation.

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QMovie>
#include <QPixmap>
#include <QRawFont>
#include <QRegularExpression>
#include <QSet>
#include <QtEndian>
#include <QtTest>

#include <memory>
#include <vector>

#include "dialogs/CamerasList.h"
#include "dialogs/InitDialog.h"
#include "dialogs/WaitingWin.h"
#include "mainwindow/MainWidget.h"

namespace {

enum class Look {
    OnLight,     // control-bar art for the white bar: palette blue present
    OnTitleBar,  // title-bar art: white glyph for the dark blue bar
    Disabled     // grey only
};

struct PixelStats {
    int opaque = 0;
    int white = 0;
    int blue = 0;      // clearly blue (the palette blues)
    int coloured = 0;  // any clearly non-grey pixel
    int total = 0;
};

PixelStats stats(const QImage &source)
{
    const QImage img = source.convertToFormat(QImage::Format_ARGB32);
    PixelStats s;
    s.total = img.width() * img.height();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = line[x];
            if (qAlpha(p) < 200) continue;
            ++s.opaque;
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            if (r > 240 && g > 240 && b > 240) ++s.white;
            if (b - r > 40) ++s.blue;
            if (qMax(qAbs(r - g), qMax(qAbs(g - b), qAbs(r - b))) > 24) ++s.coloured;
        }
    }
    return s;
}

const QString assets = QStringLiteral(":/img/assets/");

// Every button image with its states, as the window's style sheets name them.
struct IconFamily {
    const char *base;
    QSize size;
    Look look;
    QStringList states;  // file-name suffixes after the base
};

QList<IconFamily> iconFamilies()
{
    const QSize bar(50, 50), nav(30, 30);
    const QStringList plain{"", "_Hover", "_Pressed"};
    return {
        {"btn_Nav_MinimizeWindow", nav, Look::OnTitleBar, plain},
        {"btn_Nav_MaximizeWindow", nav, Look::OnTitleBar, plain},
        {"btn_Nav_CloseWindow", nav, Look::OnTitleBar, plain},
        {"btn_playbar_record", bar, Look::OnLight, {"", "_Hover", "_Pressed", "_ing"}},
        {"btn_playbar_backward", bar, Look::OnLight, plain},
        {"btn_playbar_play", bar, Look::OnLight, plain},
        {"btn_playbar_pause", bar, Look::OnLight, plain},
        {"btn_playbar_stop", bar, Look::OnLight, plain},
        {"btn_playbar_forward", bar, Look::OnLight, plain},
        {"btn_playbar_loop",
         bar,
         Look::OnLight,
         {"", "_Hover", "_Pressed", "_Selected", "_Selected_Hover", "_Selected_Pressed"}},
        {"btn_playbar_SelectionPoint", QSize(10, 40), Look::OnLight, {""}},
        // Disabled states, each family's own grey image.
        {"btn_playbar_record", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_backward", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_play", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_stop", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_forward", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_loop", bar, Look::Disabled, {"_Disable"}},
        {"btn_playbar_thumbs_disable", QSize(10, 40), Look::Disabled, {""}},
    };
}

QString iconPath(const char *base, const QString &state)
{
    return assets + QLatin1String(base) + state + QStringLiteral(".svg");
}

QImage readSvg(const QString &path)
{
    QImageReader reader(path);
    return reader.read();
}

}  // namespace

class ResourcesTest : public QObject {
    Q_OBJECT

private slots:
    void buttonImage_data();
    void buttonImage();
    void stateImagesDiffer_data();
    void stateImagesDiffer();
    void logo_data();
    void logo();
    void waitingAnimation();
    void applicationFont();
    void programIcon();
    void styleSheetPathsExist();
};

void ResourcesTest::buttonImage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("look");
    for (const IconFamily &f : iconFamilies())
        for (const QString &state : f.states) {
            const QString path = iconPath(f.base, state);
            QTest::newRow(qPrintable(path.mid(assets.size()))) << path << f.size << int(f.look);
        }
}

// Loads as SVG at its design size (which is how the style sheets' image
// property and QIcon see it), draws something, and uses the colours of its state.
void ResourcesTest::buttonImage()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, look);

    QVERIFY2(QFile::exists(path), qPrintable(path));
    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("svg"));
    QCOMPARE(reader.size(), size);
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), size);

    const QIcon icon(path);
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(size).isNull());

    const PixelStats s = stats(img);
    QVERIFY2(s.opaque * 100 >= s.total, "image is (nearly) blank");
    QVERIFY2(s.opaque < s.total, "image has no transparent part");
    switch (Look(look)) {
        case Look::OnLight:
            QVERIFY2(s.blue * 100 >= s.total * 2, "no palette blue");
            break;
        case Look::OnTitleBar:
            QVERIFY2(s.white * 100 >= s.total, "no white glyph");
            break;
        case Look::Disabled:
            QCOMPARE(s.coloured, 0);
            break;
    }
}

void ResourcesTest::stateImagesDiffer_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // Each state of a button must be told apart from the button's normal image.
    for (const IconFamily &f : iconFamilies()) {
        const QString normal = iconPath(f.base, "");
        for (const QString &state : f.states)
            if (!state.isEmpty())
                QTest::newRow(qPrintable(QLatin1String(f.base) + state)) << normal << iconPath(f.base, state);
    }
    QTest::newRow("play/pause") << iconPath("btn_playbar_play", "") << iconPath("btn_playbar_pause", "");
    QTest::newRow("loop selected/hover")
        << iconPath("btn_playbar_loop", "_Selected") << iconPath("btn_playbar_loop", "_Selected_Hover");
    QTest::newRow("slider handle") << iconPath("btn_playbar_SelectionPoint", "")
                                   << iconPath("btn_playbar_thumbs_disable", "");
}

void ResourcesTest::stateImagesDiffer()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const QImage ia = readSvg(a);
    const QImage ib = readSvg(b);
    QVERIFY(!ia.isNull());
    QVERIFY(!ib.isNull());
    QVERIFY(ia.convertToFormat(QImage::Format_ARGB32) != ib.convertToFormat(QImage::Format_ARGB32));
}

void ResourcesTest::logo_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("label");  // the label that shows it
    QTest::addColumn<bool>("white");   // white art for the dark title bar
    QTest::newRow("navigate") << assets + "Orvane logo_navigate.png" << QSize(30, 30) << true;
    // Note the blank after the underscore.
    QTest::newRow("system-version") << assets + "Orvane logo_ system-version.png" << QSize(136, 150) << false;
}

// The style's image property scales a picture down into its label but never
// up, so a logo must be at least as large as the label and of its shape.
void ResourcesTest::logo()
{
    QFETCH(QString, path);
    QFETCH(QSize, label);
    QFETCH(bool, white);

    QImageReader reader(path);
    QCOMPARE(reader.format(), QByteArray("png"));
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QVERIFY(img.hasAlphaChannel());
    QVERIFY(img.width() >= label.width());
    QVERIFY(img.height() >= label.height());
    const double aspect = double(img.width()) / img.height();
    const double labelAspect = double(label.width()) / label.height();
    QVERIFY2(qAbs(aspect - labelAspect) < 0.02 * labelAspect, "logo does not fill its label");

    const PixelStats s = stats(img);
    QVERIFY2(s.opaque * 100 >= s.total * 5, "logo is (nearly) blank");
    QVERIFY2(s.opaque < s.total, "logo has no transparent background");
    if (white)
        QVERIFY2(s.white * 100 >= s.total * 5, "no white art");
    else
        QVERIFY2(s.blue * 100 >= s.total * 5, "no palette blue");
    QVERIFY(!QIcon(path).availableSizes().isEmpty());
}

void ResourcesTest::waitingAnimation()
{
    // Format left empty: detected from the data, as the busy dialog does.
    QMovie movie(":/img/icon/waiting.gif", QByteArray());
    QVERIFY(movie.isValid());
    QCOMPARE(movie.format(), QByteArray("gif"));
    const int frames = movie.frameCount();
    QVERIFY(frames > 1);
    QCOMPARE(movie.loopCount(), -1);  // loops for as long as the dialog is up

    QImage previous;
    for (int i = 0; i < frames; ++i) {
        QVERIFY(movie.jumpToFrame(i));
        const QImage frame = movie.currentImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!frame.isNull());
        QVERIFY(movie.nextFrameDelay() > 0);
        // The dialog is translucent: the frame's corners are see-through.
        QCOMPARE(qAlpha(frame.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(frame.pixel(frame.width() - 1, frame.height() - 1)), 0);
        const PixelStats s = stats(frame);
        QVERIFY2(s.blue > 0, "frame without the spinner");
        QVERIFY2(frame != previous, "two consecutive frames are the same");
        previous = frame;
    }

    // It also runs: frames advance on their own.
    QMovie running(":/img/icon/waiting.gif", QByteArray());
    int changes = 0;
    connect(&running, &QMovie::frameChanged, this, [&changes] { ++changes; });
    running.start();
    QTRY_VERIFY(changes > frames);
}

void ResourcesTest::applicationFont()
{
    const QString path = ":/font/NotoSansSC-VariableFont_wght.ttf";
    const int id = QFontDatabase::addApplicationFont(path);
    QVERIFY(id != -1);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    QVERIFY2(families.contains("Noto Sans SC"), qPrintable(families.join(", ")));
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems("Noto Sans SC");
    QVERIFY(systems.contains(QFontDatabase::Latin));
    QVERIFY(systems.contains(QFontDatabase::SimplifiedChinese));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QRawFont raw(file.readAll(), 16);
    QVERIFY(raw.isValid());
    for (const char32_t ch : {U'A', U'9', U'\u4E2D', U'\u6587', U'\u8BBE'})  // A 9 中 文 设
        QVERIFY2(raw.supportsCharacter(ch), qPrintable(QString::number(uint(ch), 16)));
    QVERIFY(QFontDatabase::removeApplicationFont(id));
}

// The Windows program icon: one 256 x 256 image with 32 bits per pixel.
void ResourcesTest::programIcon()
{
    QFile file(ORVANE_PROGRAM_ICON);
    QVERIFY2(file.open(QIODevice::ReadOnly), ORVANE_PROGRAM_ICON);
    const QByteArray data = file.readAll();
    QVERIFY(data.size() > 6 + 16);
    const auto u16 = [&data](int at) { return qFromLittleEndian<quint16>(data.constData() + at); };
    QCOMPARE(u16(0), quint16(0));          // reserved
    QCOMPARE(u16(2), quint16(1));          // icon, not cursor
    QCOMPARE(u16(4), quint16(1));          // a single image
    QCOMPARE(quint8(data[6]), quint8(0));  // width 256
    QCOMPARE(quint8(data[7]), quint8(0));  // height 256
    QCOMPARE(u16(6 + 6), quint16(32));     // bits per pixel

    QImageReader reader(ORVANE_PROGRAM_ICON);
    QCOMPARE(reader.format(), QByteArray("ico"));
    const QImage img = reader.read();
    QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(img.size(), QSize(256, 256));
    QVERIFY(img.hasAlphaChannel());
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);        // rounded corner
    QCOMPARE(qAlpha(img.pixel(128, 128)), 255);  // solid middle
    const PixelStats s = stats(img);
    QVERIFY(s.blue * 100 >= s.total * 20);
    QVERIFY(s.white * 100 >= s.total * 5);
}

// Every resource that a window's style sheets name exists and loads: the
// windows are built and their style sheets read, so a mistyped path fails
// here whatever list of images the tests above keep.
void ResourcesTest::styleSheetPathsExist()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<MainWidget>());
    windows.push_back(std::make_unique<CamerasList>(std::vector<orvane::CameraDescription>{}, nullptr));
    windows.push_back(std::make_unique<InitDialog>(nullptr));
    windows.push_back(std::make_unique<WaitingWin>(nullptr));
    const QRegularExpression url(QStringLiteral(R"re(url\(\s*['"]?(:/[^'")]+)['"]?\s*\))re"));
    QSet<QString> seen;
    for (const auto &window : windows) {
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window.get());
        for (QWidget *widget : widgets) {
            for (auto m = url.globalMatch(widget->styleSheet()); m.hasNext();) {
                const QString path = m.next().captured(1);
                seen.insert(path);
                QVERIFY2(QFile::exists(path), qPrintable(widget->objectName() + ": " + path));
                QVERIFY2(!QImageReader(path).read().isNull(), qPrintable(widget->objectName() + ": " + path));
            }
        }
    }
    // The walk reached the windows' images: title bar, control bar, dialogs.
    QVERIFY2(seen.size() >= 20, qPrintable(QString::number(seen.size())));
    QVERIFY(seen.contains(iconPath("btn_Nav_CloseWindow", QString())));
    QVERIFY(seen.contains(iconPath("btn_playbar_play", QString())));
}

QTEST_MAIN(ResourcesTest)
#include "test_resources.moc"
