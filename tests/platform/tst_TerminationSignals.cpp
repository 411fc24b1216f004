// The session's signals to end arrive through the event loop, once each.
#include <QSignalSpy>
#include <QTest>

#include <csignal>

#include "platform/TerminationSignals.h"

class TerminationSignalsTest : public QObject {
    Q_OBJECT

private slots:
    void eachSignalArrivesThroughTheEventLoop_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
    }

    void eachSignalArrivesThroughTheEventLoop()
    {
        QFETCH(int, signalNumber);
        TerminationSignals termination;
        QSignalSpy spy(&termination, &TerminationSignals::received);
        QVERIFY(std::raise(signalNumber) == 0);
        // Not from within the handler: only once the loop runs.
        QCOMPARE(spy.count(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 60000);
        QCOMPARE(spy.at(0).at(0).toInt(), signalNumber);
    }

    // Gone, it leaves the default actions in place (checked without
    // raising them, which would end this test).
    void goneItRestoresTheDefaults()
    {
        {
            TerminationSignals termination;
            struct sigaction current = {};
            QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
            QVERIFY(current.sa_handler != SIG_DFL);
        }
        struct sigaction current = {};
        QCOMPARE(::sigaction(SIGTERM, nullptr, &current), 0);
        QVERIFY(current.sa_handler == SIG_DFL);
    }
};

QTEST_GUILESS_MAIN(TerminationSignalsTest)
#include "tst_TerminationSignals.moc"
