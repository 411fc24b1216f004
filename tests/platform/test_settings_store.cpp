/*
 * Checks that SettingsStore, given the relative name "config.ini", reads its values when it is
 * constructed and writes them to that file only when it is destroyed, logging "Write to config
 * file." at that moment. Values sit in the "Setting" group, and an absent or empty path falls back
 * to the application's directory. init and cleanup move the working directory into one temporary
 * directory for each test, so the relative name resolves there. Each store lives in its own block
 * so that its destructor, and with it the write, runs before the file is inspected.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "platform/SettingsStore.h"

// Runs the store in a temporary working directory, as the program does with
// its relative "config.ini".
class SettingsStoreTest : public QObject {
    Q_OBJECT

private:
    // Shared by every test function, so init must delete any config.ini a previous test left
    // behind.
    QTemporaryDir workDir;
    QString previousDir;

    QString configPath() const { return workDir.filePath("config.ini"); }

    void writeConfig(const QByteArray& contents)
    {
        QFile file(configPath());
        // On failure QVERIFY returns from this helper, not from the calling test.
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes when it goes out of scope, so the contents are on disk before a store
        // reads them.
        file.write(contents);
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(workDir.isValid());
        QFile::remove(configPath());
        // Saved before switching so that cleanup can return to it, because the relative name
        // resolves against the current directory.
        previousDir = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir.path()));
    }

    // Runs after every test function, including a failed one.
    void cleanup() { QDir::setCurrent(previousDir); }

    void firstRunCreatesFileWithBothKeys()
    {
        const QString appDir = QCoreApplication::applicationDirPath();
        {
            // The store is not written until the closing brace destroys it.
            SettingsStore store("config.ini");
            QCOMPARE(store.outputRawFilePath, appDir);
            QCOMPARE(store.inputRawFilePath, appDir);
            QVERIFY(!QFile::exists(configPath()));  // nothing is written before exit
            // Must be registered before the destructor logs, so it sits inside the block rather
            // than after it.
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        QVERIFY(QFile::exists(configPath()));
        QSettings file(configPath(), QSettings::IniFormat);
        // Only the one group is written, and the "Setting/…" keys read below are in it.
        QCOMPARE(file.childGroups(), QStringList{"Setting"});
        QCOMPARE(file.value("Setting/output_raw_file_path").toString(), appDir);
        // The trailing underscore belongs to the key name the store writes.
        QCOMPARE(file.value("Setting/input_raw_file_path_").toString(), appDir);
    }

    void roundTrip()
    {
        {
            SettingsStore store("config.ini");
            store.outputRawFilePath = "/data/saved recordings";
            // A non-ASCII path must survive the write and the read back unchanged.
            store.inputRawFilePath = QString::fromUtf8("/data/\xe5\xbd\x95\xe5\x88\xb6");
            store.recentStreams = {"127.0.0.1:7777", "/run/camera.sock"};
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        {
            QSettings file(configPath(), QSettings::IniFormat);
            QCOMPARE(file.value("Setting/recent_network_streams").toStringList(),
                     QStringList({"127.0.0.1:7777", "/run/camera.sock"}));
            QVERIFY(!file.contains("Setting/recent_recordings"));  // an empty list leaves no key
        }
        {
            // Registered before construction because reading an existing file still ends in a
            // write when the store goes away.
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
            SettingsStore store("config.ini");
            QCOMPARE(store.outputRawFilePath, QString("/data/saved recordings"));
            QCOMPARE(store.inputRawFilePath, QString::fromUtf8("/data/\xe5\xbd\x95\xe5\x88\xb6"));
            QCOMPARE(store.recentStreams, QStringList({"127.0.0.1:7777", "/run/camera.sock"}));
            // Emptying the list before destruction must remove its key, which the check below
            // confirms.
            store.recentStreams.clear();
        }
        QSettings file(configPath(), QSettings::IniFormat);
        QVERIFY(!file.contains("Setting/recent_network_streams"));
    }

    // Each row gives the file's contents and the two values expected from it; an empty value and a
    // missing value must both yield the application's directory.
    void missingOrEmptyValueMeansApplicationDir_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expectedOutput");
        QTest::addColumn<QString>("expectedInput");
        const QString appDir = QCoreApplication::applicationDirPath();
        QTest::newRow("empty output value")
            << QByteArray("[Setting]\noutput_raw_file_path=\ninput_raw_file_path_=/in\n") << appDir
            << QString("/in");
        QTest::newRow("empty quoted input value")
            << QByteArray("[Setting]\noutput_raw_file_path=/out\ninput_raw_file_path_=\"\"\n")
            << QString("/out") << appDir;
        QTest::newRow("key without the trailing underscore is another key")
            << QByteArray("[Setting]\ninput_raw_file_path=/in\n") << appDir << appDir;
        QTest::newRow("other section")
            << QByteArray("[Other]\noutput_raw_file_path=/out\n") << appDir << appDir;
        // QSettings finds no usable keys in this, so both values take the default.
        QTest::newRow("malformed file") << QByteArray("\x01\x02 not an ini [[[\n") << appDir << appDir;
    }

    void missingOrEmptyValueMeansApplicationDir()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expectedOutput);
        QFETCH(QString, expectedInput);
        writeConfig(contents);
        QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        // Destroyed at the end of the function, after the comparisons, which is when the expected
        // message appears.
        SettingsStore store("config.ini");
        QCOMPARE(store.outputRawFilePath, expectedOutput);
        QCOMPARE(store.inputRawFilePath, expectedInput);
    }

    void otherWorkingDirectoryReadsOtherFile()
    {
        writeConfig("[Setting]\noutput_raw_file_path=/first\n");
        QTemporaryDir otherDir;
        // The store now resolves "config.ini" in the other directory, where there is no file yet,
        // so it starts from the defaults.
        QVERIFY(QDir::setCurrent(otherDir.path()));
        {
            SettingsStore store("config.ini");
            QCOMPARE(store.outputRawFilePath, QCoreApplication::applicationDirPath());
            store.outputRawFilePath = "/second";
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        // The file in the first directory must be left exactly as writeConfig made it.
        QSettings first(configPath(), QSettings::IniFormat);
        QCOMPARE(first.value("Setting/output_raw_file_path").toString(), QString("/first"));
        QSettings second(otherDir.filePath("config.ini"), QSettings::IniFormat);
        QCOMPARE(second.value("Setting/output_raw_file_path").toString(), QString("/second"));
    }

    void unwritableFileLosesValuesQuietly()
    {
        // A directory in place of the file cannot be written, whatever the
        // rights of the user running the test.
        QVERIFY(QDir(workDir.path()).mkdir("config.ini"));
        {
            // A directory standing in place of the file is read as having no values.
            SettingsStore store("config.ini");
            QCOMPARE(store.outputRawFilePath, QCoreApplication::applicationDirPath());
            store.outputRawFilePath = "/lost";
            QTest::ignoreMessage(QtDebugMsg, "Write to config file.");
        }
        // The failed write neither throws nor replaces the directory, and it puts nothing inside
        // it.
        QVERIFY(QFileInfo(configPath()).isDir());
        QVERIFY(QDir(configPath()).isEmpty());
        // QFile::remove in init cannot delete a directory, so the test removes it here.
        QVERIFY(QDir(configPath()).removeRecursively());
    }
};

// Creates a QCoreApplication without a GUI, which applicationDirPath needs.
QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "test_settings_store.moc"
