// The recent recordings: the list itself, its entries in the File menu, and
// its key in config.ini beside the two remembered folders.
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include "sources/RecentRecordings.h"
#include "viewerFixture.h"

using viewer::button;
using Access = MainWidgetAccess;

namespace {

// The recent entries of the File menu (between the export entries'
// separator and "Quit"): text and tooltip.
QList<QPair<QString, QString>> recentEntries(MainWidget& w)
{
    // Only actions whose data() holds a non-empty string count, so the fixed entries (Open
    // Recording, Quit and the rest) never appear. The tests compare each entry's text, with its
    // "&N " prefix, and its tooltip, which holds the recording's full path.
    QList<QPair<QString, QString>> found;
    for (QAction* action : button(w, "pb_menu_file")->menu()->actions()) {
        if (!action->data().toString().isEmpty()) {
            found << qMakePair(action->text(), action->toolTip());
        }
    }
    return found;
}

QStringList menuTexts(MainWidget& w)
{
    QStringList texts;
    for (QAction* action : button(w, "pb_menu_file")->menu()->actions()) {
        // Separators become "--" so that a whole menu can be compared as one list, for example the
        // trailing "--", "Quit".
        texts << (action->isSeparator() ? QString("--") : action->text());
    }
    return texts;
}

QAction* entry(MainWidget& w, const QString& text)
{
    // The match is exact and includes the "&N " prefix, so callers ask for "&2 old.raw" and not
    // the bare file name. It gives nullptr when nothing matches, and every caller checks this with
    // QVERIFY before triggering.
    for (QAction* action : button(w, "pb_menu_file")->menu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so the comparison fails instead of
    // stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class RecentRecordingsTest : public ViewerFixture {
    Q_OBJECT

public:
    // There is no camera serial, and the log is captured so that missingRecordingIsSaidAndRemoved
    // can look for its message.
    RecentRecordingsTest() : ViewerFixture({/*cameraSerial*/ nullptr, /*captureLog*/ true}) {}

private slots:
    void list_data();
    void list();
    void storedListIsCleaned();
    void configWithoutTheKey();
    void openedRecordingsAreListedNewestFirst();
    void listSurvivesARestartAndKeepsTheOtherKeys();
    void choosingAnEntryOpensIt();
    void missingRecordingIsSaidAndRemoved();

private:
    QString recording(const QString& name);
};

// The recording of that name in the scratch folder, written on first use.
QString RecentRecordingsTest::recording(const QString& name)
{
    // An existing file is reused, so a second call with the same name gives the same path and the
    // recording is not written again.
    const QString path = workDir.filePath(name);
    return QFile::exists(path) ? path : writeRecording(name, 2000000);
}

void RecentRecordingsTest::list_data()
{
    // Steps: "+name" adds, "-name" removes; names stand for /r/name.raw.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("changes");
    // The changes column counts changed signals. Adding the entry that is already first, or
    // removing one that is not listed, emits nothing.
    QTest::newRow("one") << QStringList{"+a"} << QStringList{"a"} << 1;
    QTest::newRow("newest first") << QStringList{"+a", "+b", "+c"} << QStringList{"c", "b", "a"} << 3;
    QTest::newRow("again moves to the front") << QStringList{"+a", "+b", "+a"} << QStringList{"a", "b"} << 3;
    QTest::newRow("the first again changes nothing") << QStringList{"+a", "+a"} << QStringList{"a"} << 1;
    // Six adds emit six times, but only the five newest stay, so "a" is dropped.
    QTest::newRow("five at most") << QStringList{"+a", "+b", "+c", "+d", "+e", "+f"}
                                  << QStringList{"f", "e", "d", "c", "b"} << 6;
    QTest::newRow("remove") << QStringList{"+a", "+b", "-a"} << QStringList{"b"} << 3;
    QTest::newRow("remove an unlisted one") << QStringList{"+a", "-z"} << QStringList{"a"} << 1;
    // The step becomes "/r/./x/../a.raw", and the replace turns it into "/r/x/../a.raw". The list
    // treats this as the same file as "/r/a.raw", so "a" moves to the front and no third entry
    // appears.
    QTest::newRow("the same file by another way")
        << QStringList{"+a", "+b", "+./x/../a"} << QStringList{"a", "b"} << 3;
}

void RecentRecordingsTest::list()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expected);
    QFETCH(int, changes);
    // The list starts empty, so every entry comes from the steps below.
    RecentRecordings recent({});
    QSignalSpy changed(&recent, &RecentRecordings::changed);
    const auto path = [](QString name) { return "/r/" + name + ".raw"; };
    for (const QString& step : steps) {
        if (step.startsWith('+')) {
            recent.add(path(step.mid(1)).replace("/./", "/"));
        } else {
            recent.remove(path(step.mid(1)));
        }
    }
    QStringList paths;
    for (const QString& name : expected) {
        paths << path(name);
    }
    QCOMPARE(recent.paths(), paths);
    QCOMPARE(changed.count(), changes);
}

void RecentRecordingsTest::storedListIsCleaned()
{
    // The empty string and the second "/r/a.raw" are dropped and the stored order is kept. The cap
    // of five then leaves out "f" and the "g" path.
    const RecentRecordings recent({"/r/a.raw", "", "/r/b.raw", "/r/a.raw", "/r/c.raw", "/r/d.raw", "/r/e.raw",
                                   "/r/f.raw", "/r/x/../g.raw"});
    QCOMPARE(recent.paths(), (QStringList{"/r/a.raw", "/r/b.raw", "/r/c.raw", "/r/d.raw", "/r/e.raw"}));
}

void RecentRecordingsTest::configWithoutTheKey()
{
    // A config.ini of an earlier version: the two folders only.
    window.reset();
    // The first window is already gone, so newWindow() starts from exactly these bytes.
    QFile config(workDir.filePath("config.ini"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[Setting]\ninput_raw_file_path_=/in\noutput_raw_file_path=/out\n");
    config.close();
    newWindow();
    // With no key there is no recent block: the fixed entries are followed directly by the last
    // separator and Quit.
    QCOMPARE(menuTexts(*window),
             (QStringList{"Open Recording", "Open Network Stream...", "Recording information", "--",
                          "Export frame...", "Export video...", "Filters...", "--", "Quit"}));
    QCOMPARE(Access::settings(*window)->inputRawFilePath, QString("/in"));
    // The window is released first, so the read below sees the file as the window left it.
    window.reset();
    // Nothing was opened: no key is added.
    QCOMPARE(readFile(workDir.filePath("config.ini")),
             QByteArray("[Setting]\ninput_raw_file_path_=/in\noutput_raw_file_path=/out\n"));
}

void RecentRecordingsTest::openedRecordingsAreListedNewestFirst()
{
    // Six opens overflow the cap of five, which drops r1. The "&" in "r&6.raw" must show as "&&"
    // so that the menu does not take it as a mnemonic marker.
    for (const char* name : {"r1.raw", "r2.raw", "r3.raw", "r4.raw", "r5.raw", "r&6.raw"}) {
        QVERIFY(window->openRecordingFile(recording(name)));
    }
    const QList<QPair<QString, QString>> expected = {
        {"&1 r&&6.raw", recording("r&6.raw")}, {"&2 r5.raw", recording("r5.raw")},
        {"&3 r4.raw", recording("r4.raw")},    {"&4 r3.raw", recording("r3.raw")},
        {"&5 r2.raw", recording("r2.raw")},
    };
    QCOMPARE(recentEntries(*window), expected);
    QStringList texts = menuTexts(*window);
    QCOMPARE(texts.mid(0, 8),
             (QStringList{"Open Recording", "Open Network Stream...", "Recording information", "--",
                          "Export frame...", "Export video...", "Filters...", "--"}));
    // The eight fixed items come first, the five recent entries fill indices 8 to 12, and the
    // separator and Quit follow from index 13.
    QCOMPARE(texts.mid(13), (QStringList{"--", "Quit"}));
    QVERIFY(button(*window, "pb_menu_file")->menu()->toolTipsVisible());

    // A failed open is not listed.
    QFile notes(workDir.filePath("notes.raw"));
    // This file holds plain text rather than a recording, so openRecordingFile returns false and
    // the list must stay as it was.
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("notes\n");
    notes.close();
    QVERIFY(!window->openRecordingFile(notes.fileName()));
    QCOMPARE(recentEntries(*window), expected);
}

void RecentRecordingsTest::listSurvivesARestartAndKeepsTheOtherKeys()
{
    QVERIFY(window->openRecordingFile(recording("a.raw")));
    QVERIFY(window->openRecordingFile(recording("b.raw")));
    // The folders are read while the window still exists, because Access needs it.
    const QString inputDir = Access::settings(*window)->inputRawFilePath;
    const QString outputDir = Access::settings(*window)->outputRawFilePath;
    window.reset();

    // The two folders' lines are byte for byte what the store alone writes.
    {
        // The block ends the store's life before plain.ini is read below.
        SettingsStore plain("plain.ini");
        plain.inputRawFilePath = inputDir;
        plain.outputRawFilePath = outputDir;
    }
    const QByteArray written = readFile(workDir.filePath("config.ini"));
    QList<QByteArray> lines = written.split('\n');
    // When the recent key's line is removed, the rest must equal plain.ini byte for byte. This
    // shows the key is added without changing how the folder lines are written.
    const auto recentLine = std::find_if(
        lines.begin(), lines.end(), [](const QByteArray& l) { return l.startsWith("recent_recordings="); });
    QVERIFY2(recentLine != lines.end(), written.constData());
    lines.erase(recentLine);
    QCOMPARE(lines.join('\n'), readFile(workDir.filePath("plain.ini")));

    newWindow();
    // After the restart, b comes before a because it was opened last.
    QCOMPARE(Access::settings(*window)->recentRecordings,
             (QStringList{recording("b.raw"), recording("a.raw")}));
    QCOMPARE(recentEntries(*window).size(), 2);
    QCOMPARE(recentEntries(*window).first().first, QString("&1 b.raw"));
}

void RecentRecordingsTest::choosingAnEntryOpensIt()
{
    QVERIFY(window->openRecordingFile(recording("old.raw")));
    QVERIFY(window->openRecordingFile(recording("new.raw")));
    // new.raw was opened last, so old.raw is the second entry.
    QAction* old = entry(*window, "&2 old.raw");
    QVERIFY(old);
    old->trigger();
    QCOMPARE(MainWidgetAccess::recordingPath(*window), recording("old.raw"));
    QCOMPARE(Access::sourceMode(*window), 2);
    QVERIFY(Access::playing(*window));
    // Opening from the menu moves old.raw back to the front.
    QCOMPARE(recentEntries(*window).first().first, QString("&1 old.raw"));
    QVERIFY(window->isVisible());  // the entry's text reached no other menu action
}

void RecentRecordingsTest::missingRecordingIsSaidAndRemoved()
{
    QVERIFY(window->openRecordingFile(recording("kept.raw")));
    QVERIFY(window->openRecordingFile(recording("gone.raw")));
    // Reopening kept.raw puts it first, so gone.raw becomes entry 2.
    QVERIFY(window->openRecordingFile(recording("kept.raw")));
    // An opened recording starts playing, so this click pauses it.
    button(*window, "pb_play")->click();  // paused on kept.raw
    QVERIFY(QFile::remove(recording("gone.raw")));

    QAction* gone = entry(*window, "&2 gone.raw");
    QVERIFY(gone);
    gone->trigger();
    QVERIFY(log->contains("Recording missing: " + workDir.filePath("gone.raw")));
    auto* notice = viewer::child<QLabel>(*window, "label_notice");
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QString("Missing recording: gone.raw (taken off the recent list)"));
    // Only the missing entry is removed. The stored list shrinks to kept.raw, and nothing about
    // the open recording changes: it stays on kept.raw and paused.
    QCOMPARE(recentEntries(*window).size(), 1);
    QCOMPARE(Access::settings(*window)->recentRecordings, QStringList{workDir.filePath("kept.raw")});
    // The open recording stays as it was.
    QCOMPARE(MainWidgetAccess::recordingPath(*window), workDir.filePath("kept.raw"));
    QVERIFY(!Access::playing(*window));
    QVERIFY(!log->contains("not raw file."));
}

QTEST_MAIN(RecentRecordingsTest)
#include "tst_RecentRecordings.moc"
