/*
 * Checks formatTimestamp against microsecond counts: minutes, two-digit seconds, six-digit
 * microseconds, with minutes growing past two digits instead of rolling over.
 */
#include <QtTest>

#include "render/formatTimestamp.h"

class TestFormatTimestamp : public QObject {
    Q_OBJECT

private slots:
    void formats_data()
    {
        QTest::addColumn<quint64>("us");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << quint64(0) << "00:00:000000";
        QTest::newRow("one microsecond") << quint64(1) << "00:00:000001";
        // 61000005 µs is 61 s plus 5 µs, so 1 minute, 1 second, 000005.
        QTest::newRow("minute, second, micros") << quint64(61000005) << "01:01:000005";
        QTest::newRow("last micro of the hour") << quint64(3599999999ull) << "59:59:999999";
        QTest::newRow("an hour is sixty minutes") << quint64(3600000000ull) << "60:00:000000";
        QTest::newRow("three-digit minutes") << quint64(6000000000ull) << "100:00:000000";
        // The whole unsigned range formats, so minutes are never cut to a fixed width.
        QTest::newRow("largest value") << quint64(UINT64_MAX) << "307445734561:49:551615";
    }

    void formats()
    {
        QFETCH(quint64, us);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(formatTimestamp(us)), text);
    }
};

QTEST_APPLESS_MAIN(TestFormatTimestamp)
#include "tst_formatTimestamp.moc"
