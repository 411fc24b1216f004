// The camera selection dialog: its rows, its result and its title-bar drag.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "dialogs/CamerasList.h"
#include "modalDialogs.h"

namespace {

// Builds one description per serial, in the given order, each with the same model "model"; only
// the serials matter to these tests.
std::vector<orvane::CameraDescription> describe(const QStringList& serials)
{
    std::vector<orvane::CameraDescription> cameras;
    for (const QString& serial : serials) {
        orvane::CameraDescription description;
        description.serial = serial.toStdString();
        description.model = "model";
        cameras.push_back(description);
    }
    return cameras;
}

}  // namespace

class CamerasListTest : public QObject {
    Q_OBJECT

private slots:
    void listsSerialsWithFirstRowCurrent_data();
    void listsSerialsWithFirstRowCurrent();
    void result_data();
    void result();
    void doubleClickAcceptsThatRow();
    void emptyListAcceptsWithoutSerial();
    void searchFieldLeavesListAlone();
    void centresOverAnchor();
    void buttonsStayInsideTheList();
    void dragsOnlyByTitleBar_data();
    void dragsOnlyByTitleBar();
};

void CamerasListTest::listsSerialsWithFirstRowCurrent_data()
{
    QTest::addColumn<QStringList>("serials");
    QTest::newRow("one camera") << QStringList{"ORV00001"};
    // Serials out of sorted order check that rows keep the order of the input instead of being
    // sorted.
    QTest::newRow("three cameras") << QStringList{"B-2", "A-1", "C-3"};
}

void CamerasListTest::listsSerialsWithFirstRowCurrent()
{
    QFETCH(QStringList, serials);
    CamerasList dialog(describe(serials), nullptr);
    auto* list = dialog.findChild<QListWidget*>("listWidget_cameras");
    QVERIFY(list);
    QCOMPARE(list->count(), serials.size());
    for (int row = 0; row < serials.size(); ++row) {
        QCOMPARE(list->item(row)->text(), serials[row]);
    }
    QCOMPARE(list->currentRow(), 0);
    // A sentinel value: it only changes if selectedSerial writes the current row's serial.
    QString serial = "unchanged";
    QVERIFY(dialog.selectedSerial(serial));
    QCOMPARE(serial, serials.first());
    QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
    // With a null anchor the dialog is expected to stay a top-level window.
    QCOMPARE(dialog.parentWidget(), nullptr);
}

void CamerasListTest::result_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    // Each row ends the dialog one way (the two buttons, the title-bar close button or Escape) and
    // gives the code exec() must return.
    QTest::newRow("Open") << "open" << int(QDialog::Accepted);
    QTest::newRow("Close") << "close" << int(QDialog::Rejected);
    QTest::newRow("title-bar close") << "titleclose" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void CamerasListTest::result()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    CamerasList dialog(describe({"S-1", "S-2"}), nullptr);
    // Registered before exec(), which blocks; the poller then finds the dialog from within
    // exec()'s own event loop and answers it.
    auto seen = modal::whenShown<CamerasList>([how](CamerasList* shown) {
        if (how == "open") {
            shown->findChild<QPushButton*>("pb_open")->click();
        } else if (how == "close") {
            shown->findChild<QPushButton*>("pb_close")->click();
        } else if (how == "titleclose") {
            shown->findChild<QPushButton*>("pb_win_close")->click();
        } else {
            QTest::keyClick(shown, Qt::Key_Escape);
        }
        return true;
    });
    // exec() returns only once the poller's answer has ended the dialog.
    QCOMPARE(dialog.exec(), expected);
    QVERIFY(*seen);
    QString serial;
    // Even after a rejection the first row stays current, so S-1 is still reported.
    QVERIFY(dialog.selectedSerial(serial));
    QCOMPARE(serial, QString("S-1"));
}

void CamerasListTest::doubleClickAcceptsThatRow()
{
    CamerasList dialog(describe({"S-1", "S-2", "S-3"}), nullptr);
    auto seen = modal::whenShown<CamerasList>([](CamerasList* shown) {
        auto* list = shown->findChild<QListWidget*>("listWidget_cameras");
        // Row 2 is S-3; the single click makes it current before the double click accepts.
        const QRect rect = list->visualItemRect(list->item(2));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        return true;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(*seen);
    QString serial;
    QVERIFY(dialog.selectedSerial(serial));
    QCOMPARE(serial, QString("S-3"));
}

void CamerasListTest::emptyListAcceptsWithoutSerial()
{
    // An empty list still lets Open accept, but selectedSerial then returns false and leaves its
    // argument untouched.
    CamerasList dialog({}, nullptr);
    auto seen = modal::whenShown<CamerasList>([](CamerasList* shown) {
        shown->findChild<QPushButton*>("pb_open")->click();
        return true;
    });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(*seen);
    QString serial = "unchanged";
    QVERIFY(!dialog.selectedSerial(serial));
    QCOMPARE(serial, QString("unchanged"));
}

void CamerasListTest::searchFieldLeavesListAlone()
{
    CamerasList dialog(describe({"AAA", "BBB"}), nullptr);
    dialog.show();
    auto* search = dialog.findChild<QLineEdit*>("le_search_camera_serial");
    QCOMPARE(search->placeholderText(), QString("Search camera..."));
    // Typing a serial neither filters the two rows nor moves the current row off AAA.
    QTest::keyClicks(search, "BBB");
    auto* list = dialog.findChild<QListWidget*>("listWidget_cameras");
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 0);
    QString serial;
    QVERIFY(dialog.selectedSerial(serial));
    QCOMPARE(serial, QString("AAA"));
}

void CamerasListTest::centresOverAnchor()
{
    QWidget anchor;
    // The expected position centres the dialog with integer division: for a dialog 500 pixels
    // wide, x is g.x() + (900 - 500) / 2 = g.x() + 200.
    anchor.setGeometry(100, 120, 900, 733);
    anchor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&anchor));
    CamerasList dialog(describe({"S-1"}), &anchor);
    dialog.show();
    const QPoint g = anchor.mapToGlobal(QPoint(0, 0));
    QCOMPARE(dialog.pos(), QPoint(g.x() + (anchor.width() - dialog.width()) / 2,
                                  g.y() + (anchor.height() - dialog.height()) / 2));
}

// The "Open" button ends where the list ends, not past it.
void CamerasListTest::buttonsStayInsideTheList()
{
    CamerasList dialog(describe({"S-1", "S-2"}), nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QListWidget*>("listWidget_cameras");
    auto* open = dialog.findChild<QPushButton*>("pb_open");
    auto* close = dialog.findChild<QPushButton*>("pb_close");
    // Maps a widget's rectangle to screen coordinates, so widgets with different parents compare
    // on one scale.
    const auto globalRect = [](QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    const QRect listRect = globalRect(list);
    QVERIFY2(
        globalRect(open).right() <= listRect.right(),
        qPrintable(
            QString("open ends at %1, the list at %2").arg(globalRect(open).right()).arg(listRect.right())));
    QVERIFY(globalRect(close).left() >= listRect.left());
    // Both buttons are expected at 150 by 50 pixels.
    QCOMPARE(open->size(), QSize(150, 50));
    QCOMPARE(close->size(), QSize(150, 50));
    // Open is right-aligned with the list, and Close sits wholly to the left of Open without
    // overlapping it.
    QCOMPARE(globalRect(open).right(), listRect.right());
    QVERIFY(globalRect(close).right() < globalRect(open).left());
}

void CamerasListTest::dragsOnlyByTitleBar_data()
{
    QTest::addColumn<bool>("onTitleBar");
    QTest::newRow("title bar") << true;
    QTest::newRow("list area") << false;
}

void CamerasListTest::dragsOnlyByTitleBar()
{
    QFETCH(bool, onTitleBar);
    CamerasList dialog(describe({"S-1"}), nullptr);
    // A fixed start position, so the expected drag result is simply before plus the offset.
    dialog.move(200, 150);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QPoint before = dialog.pos();

    auto* titleBar = dialog.findChild<QWidget*>("widget_title_bar");
    // label_2 serves as a point of the dialog outside the title bar, where a drag must not move
    // the window.
    auto* label2 = dialog.findChild<QWidget*>("label_2");
    QWidget* target = onTitleBar ? titleBar : label2;
    // A point of the target that no child button covers.
    const QPoint start = target->mapTo(&dialog, QPoint(target->width() / 2, target->height() / 2));

    QTest::mousePress(&dialog, Qt::LeftButton, {}, start);
    // The move is built by hand so that it carries LeftButton in its held-buttons state, as a real
    // drag does, 40 right and 25 down from the press point in both local and global coordinates.
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(40, 25)),
                     QPointF(dialog.mapToGlobal(start) + QPoint(40, 25)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(&dialog, &move);
    QTest::mouseRelease(&dialog, Qt::LeftButton, {}, start + QPoint(40, 25));

    if (onTitleBar) {
        // QTRY repeats the comparison while events run, since the window may reach its new
        // position only after further events.
        QTRY_COMPARE(dialog.pos(), before + QPoint(40, 25));
    } else {
        // A press outside the title bar must leave the position exactly as it was.
        QCOMPARE(dialog.pos(), before);
    }
}

QTEST_MAIN(CamerasListTest)
#include "tst_CamerasList.moc"
