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
        QTest::newRow("silent") << QByteArray("exec sleep 5") << false;
        QTest::newRow("Error written before hanging")
            << QByteArray("printf 'Adapter A Error\\r\\n'; exec sleep 5") << true;
        QTest::newRow("hanging child keeps the output open") << QByteArray("sleep 5") << false;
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
        QVERIFY2(elapsed >= 900, qPrintable(QString::number(elapsed)));
        // The wait itself is 1000 ms; the rest is the kill of the probe.
        QVERIFY2(elapsed < 2000, qPrintable(QString::number(elapsed)));
    }

    void missingProbeFailsFast()
    {
        VideoControllerProbe missing;
        missing.program = probe.directory() + "/no-such-tool";
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runVideoControllerProbe(missing), QString());
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }
};

QTEST_GUILESS_MAIN(VideoProbeTest)
#include "test_video_probe.moc"
