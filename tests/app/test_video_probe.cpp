#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include "app/initApplicationAttributes.h"
#include "tests/app/fakeProbe.h"

// The video-controller probe run through a fake "wmic" found on PATH, the
// way the program starts the real one.
class VideoProbeTest : public QObject {
    Q_OBJECT

private:
    FakeProbe probe;
    QByteArray savedPath;

private Q_SLOTS:
    void initTestCase()
    {
        savedPath = qgetenv("PATH");
        qputenv("PATH", probe.directory().toLocal8Bit() + ":" + savedPath);
    }

    void cleanupTestCase() { qputenv("PATH", savedPath); }

    void init() { QTest::failOnWarning(QRegularExpression(".*")); }

    void decision_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expectedText");
        QTest::addColumn<bool>("expectedError");

        QTest::newRow("all controllers OK") << QByteArray(
                                                   "printf 'Name        Status  \\r\\r\\nAdapter A   OK      "
                                                   "\\r\\r\\nAdapter B   OK\\r\\r\\n\\r\\r\\n'")
                                            << "Name Status Adapter A OK Adapter B OK" << false;
        QTest::newRow("Error on the second controller")
            << QByteArray(
                   "printf 'Name        Status  \\r\\r\\nAdapter A   OK      \\r\\r\\nAdapter B   "
                   "Error\\r\\r\\n'")
            << "Name Status Adapter A OK Adapter B Error" << true;
        // Line breaks go without a blank in their place.
        QTest::newRow("lower-case error") << QByteArray("printf 'Name Status\\r\\nAdapter A error\\r\\n'")
                                          << "Name StatusAdapter A error" << false;
        QTest::newRow("upper-case ERROR") << QByteArray("printf 'Name Status\\r\\nAdapter A ERROR\\r\\n'")
                                          << "Name StatusAdapter A ERROR" << false;
        QTest::newRow("Error inside a word") << QByteArray("printf 'NoErrors'") << "NoErrors" << true;
        QTest::newRow("line breaks removed before the test")
            << QByteArray("printf 'Err\\r\\nor\\n'") << "Error" << true;
        QTest::newRow("empty output") << QByteArray("exit 0") << "" << false;
        QTest::newRow("failure reported on stderr only")
            << QByteArray("echo 'Error: no such class' >&2; exit 1") << "" << false;
        QTest::newRow("arguments as the program passes them")
            << QByteArray("echo \"$@\"") << "path win32_VideoController get name,Status" << false;
    }

    void decision()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, expectedText);
        QFETCH(bool, expectedError);
        QVERIFY(probe.write(script));

        const QString text = runVideoControllerProbe();
        QCOMPARE(text, expectedText);
        QCOMPARE(probeReportsError(text), expectedError);
    }

    void probeThatNeverFinishesIsBounded_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("expectedError");
        // The probes hang for far longer than the bound below.
        QTest::newRow("silent") << QByteArray("exec sleep 120") << false;
        QTest::newRow("Error written before hanging")
            << QByteArray("printf 'Adapter A Error\\r\\n'; exec sleep 120") << true;
        QTest::newRow("hanging child keeps the output open") << QByteArray("sleep 120") << false;
    }

    void probeThatNeverFinishesIsBounded()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, expectedError);
        QVERIFY(probe.write(script));

        QElapsedTimer timer;
        timer.start();
        const QString text = runVideoControllerProbe();
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(probeReportsError(text), expectedError);
        // The probe had its 1000 ms (a coarse wait may end a little early) and
        // was then killed: the call returns long before the probe would have
        // ended, even on a busy machine or under a sanitizer.
        QVERIFY2(elapsed >= 900, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < 60000, qPrintable(QString::number(elapsed)));
    }

    void missingProbeFailsFast()
    {
        // A program that does not start is not waited for: with a timeout far
        // longer than any machine takes to find that out, the call returns
        // well within it.
        VideoControllerProbe missing;
        missing.program = probe.directory() + "/no-such-tool";
        missing.timeoutMs = 120000;
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runVideoControllerProbe(missing), QString());
        QVERIFY2(timer.elapsed() < 60000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(VideoProbeTest)
#include "test_video_probe.moc"
