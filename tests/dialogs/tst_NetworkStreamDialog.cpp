// File > Open Network Stream's dialog: what it takes as a stream, what it
// refuses (staying open with the reason), and the list of the last five.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include "dialogs/NetworkStreamDialog.h"

// Exercises the static parser endpointFromText, the accept() of a shown dialog, and the static
// withRecent list helper.
class NetworkStreamDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsTheTextAsAStream_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("path");
        // Each row gives the text, whether it parses, and the expected host, port and unixPath.
        // host:port text leaves the path empty; a socket path leaves the host empty and the port
        // 0.
        QTest::newRow("host:port") << "127.0.0.1:7777" << true << "127.0.0.1" << 7777 << "";
        QTest::newRow("a name, spaces around") << "  rig.local:40000 " << true << "rig.local" << 40000 << "";
        // The brackets around an IPv6 address are not part of the host: "[::1]:7777" gives the
        // host "::1".
        QTest::newRow("IPv6") << "[::1]:7777" << true << "::1" << 7777 << "";
        QTest::newRow("a socket path") << "/run/events.sock" << true << "" << 0 << "/run/events.sock";
        QTest::newRow("a relative socket path") << "./events.sock" << true << "" << 0 << "./events.sock";
        // The port must lie in 1..65535, so 0 and 65536 are refused, just like a missing or
        // non-numeric port.
        QTest::newRow("no port") << "127.0.0.1" << false << "" << 0 << "";
        QTest::newRow("port 0") << "127.0.0.1:0" << false << "" << 0 << "";
        QTest::newRow("port too large") << "127.0.0.1:65536" << false << "" << 0 << "";
        QTest::newRow("not a number") << "host:http" << false << "" << 0 << "";
        QTest::newRow("empty") << "" << false << "" << 0 << "";
    }
    void readsTheTextAsAStream()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        orvane::network::Endpoint e;
        QString error;
        QCOMPARE(NetworkStreamDialog::endpointFromText(text, e, error), ok);
        // For refused text, only a non-empty reason is required; the endpoint's contents are not
        // checked.
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, path);
        QCOMPARE(QString::fromStdString(e.host), host);
        QCOMPARE(int(e.port), port);
        QCOMPARE(QString::fromStdString(e.unixPath), path);
    }

    void refusesWithTheReasonAndStaysOpen()
    {
        // The constructor takes the recent addresses, newest first, and the first one fills the
        // combo's edit text.
        NetworkStreamDialog dialog({"10.0.0.2:7777"});
        auto* combo = dialog.findChild<QComboBox*>("networkStreamAddress");
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QString("10.0.0.2:7777"));  // the last one, ready
        combo->setEditText("nowhere");
        // Shown first, so that isVisible after accept() tells whether the refusal kept the dialog
        // open.
        dialog.show();
        dialog.accept();
        QVERIFY(dialog.isVisible());
        // The result stays Rejected, which is QDialog's value before any accept succeeds.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        auto* error = dialog.findChild<QLabel*>("networkStreamError");
        QVERIFY(error && error->isVisibleTo(&dialog));
        QVERIFY(error->text().contains("HOST:PORT"));
        // Valid text on the same dialog is then accepted and parsed into endpoint().
        combo->setEditText("127.0.0.1:9000");
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.endpoint().port, uint16_t(9000));
    }

    void keepsTheLastFive()
    {
        // withRecent returns a new list with the entry first and any earlier copy removed, keeping
        // at most five, so the oldest falls off the end.
        QStringList list;
        for (const char* s : {"a:1", "b:2", "c:3", "d:4", "e:5"})
            list = NetworkStreamDialog::withRecent(list, s);
        QCOMPARE(list, QStringList({"e:5", "d:4", "c:3", "b:2", "a:1"}));
        list = NetworkStreamDialog::withRecent(list, "c:3");  // chosen again: first, once
        QCOMPARE(list, QStringList({"c:3", "e:5", "d:4", "b:2", "a:1"}));
        list = NetworkStreamDialog::withRecent(list, "f:6");  // a sixth: the oldest goes
        QCOMPARE(list, QStringList({"f:6", "c:3", "e:5", "d:4", "b:2"}));
    }
};

QTEST_MAIN(NetworkStreamDialogTest)
#include "tst_NetworkStreamDialog.moc"
