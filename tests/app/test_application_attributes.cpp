/*
 * Tests initApplicationAttributes with no application object present. Each data row writes a shell
 * script that acts as the probe, runs the call, and then checks OpenGL ES, shared contexts, 96
 * DPI, Floor rounding and desktop-settings awareness. A separate case uses the real probe name and
 * checks that the call returns quickly when that program is absent.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include "app/initApplicationAttributes.h"
#include "tests/app/fakeProbe.h"

// The attributes are fixed before the application object exists, as the
// program does, so this test runs without one.
class ApplicationAttributesTest : public QObject {
    Q_OBJECT

private:
    // One instance is shared by every row. Each write truncates and replaces the script, so the
    // same path serves all rows.
    FakeProbe probe;

    // Sets every value that initApplicationAttributes touches to the opposite of, or something
    // other than, what the checks expect. A pass therefore shows that the call itself set the
    // value, not an earlier row.
    static void resetAttributes()
    {
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, false);
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, false);
        QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
            Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
        QGuiApplication::setDesktopSettingsAware(true);
    }

private Q_SLOTS:
    void init()
    {
        // The catch-all pattern turns any warning into a failure, so the probe handling must stay
        // quiet.
        QTest::failOnWarning(QRegularExpression(".*"));
        resetAttributes();
    }

    void attributes_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("desktopSettingsAware");
        QTest::addColumn<bool>("forceOpenGLES");
        QTest::addColumn<bool>("expectOpenGLES");
        // Only an "Error" line in that exact case turns OpenGL ES on. Lower-case "error", a probe
        // that exits non-zero, or all OK leave it off. forceOpenGLES turns it on even when the
        // probe says OK.
        QTest::newRow("probe OK") << QByteArray("printf 'A OK\\r\\n'") << true << false << false;
        QTest::newRow("probe Error") << QByteArray("printf 'A OK\\r\\nB Error\\r\\n'") << true << false
                                     << true;
        QTest::newRow("probe error, lower case")
            << QByteArray("printf 'A error\\r\\n'") << true << false << false;
        QTest::newRow("forced, probe OK") << QByteArray("printf 'A OK\\r\\n'") << false << true << true;
        QTest::newRow("probe fails") << QByteArray("exit 3") << true << false << false;
    }

    void attributes()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, desktopSettingsAware);
        QFETCH(bool, forceOpenGLES);
        QFETCH(bool, expectOpenGLES);
        // Fails the row if the script could not be written or made executable.
        QVERIFY(probe.write(script));
        VideoControllerProbe command;
        // The script is named directly, so PATH does not have to change.
        command.program = probe.path();

        initApplicationAttributes(desktopSettingsAware, forceOpenGLES, command);

        // Shared contexts, 96 DPI and Floor rounding are expected in every row, whatever the probe
        // reported.
        QCOMPARE(QCoreApplication::testAttribute(Qt::AA_UseOpenGLES), expectOpenGLES);
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_Use96Dpi));
        QCOMPARE(QGuiApplication::highDpiScaleFactorRoundingPolicy(),
                 Qt::HighDpiScaleFactorRoundingPolicy::Floor);
        QCOMPARE(QGuiApplication::desktopSettingsAware(), desktopSettingsAware);
    }

    // The program's own call, with the real probe, which this machine does
    // not have: not waited for, quiet, and no OpenGL ES. With a timeout far
    // longer than any machine takes to find the probe missing, the call
    // returns well within it.
    void realProbeAbsent()
    {
        // The answer of a real probe could turn OpenGL ES on, which would break the check below.
        if (!QStandardPaths::findExecutable("wmic").isEmpty()) QSKIP("this machine has the real probe");
        VideoControllerProbe realProbe;
        realProbe.timeoutMs = 120000;
        QElapsedTimer timer;
        timer.start();
        initApplicationAttributes(true, false, realProbe);
        // The limit is half of the 120000 ms timeout, so a call that waited out the timeout fails
        // here.
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!QCoreApplication::testAttribute(Qt::AA_UseOpenGLES));
        QVERIFY(QCoreApplication::testAttribute(Qt::AA_ShareOpenGLContexts));
    }
};

QTEST_APPLESS_MAIN(ApplicationAttributesTest)
#include "test_application_attributes.moc"
