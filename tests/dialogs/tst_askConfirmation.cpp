// The yes/no question box: its look and the value each way of answering gives.
#include <QAbstractButton>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QWindow>
#include <QtTest>

#include "modalDialogs.h"
#include "widgets/askConfirmation.h"

// Each test installs a handler for the next QMessageBox, calls askConfirmation, and then checks
// either what the handler read or the integer that was returned.
class AskConfirmationTest : public QObject {
    Q_OBJECT

private slots:
    void showsQuestionWithEnterAndCancel();
    void answers_data();
    void answers();
};

void AskConfirmationTest::showsQuestionWithEnterAndCancel()
{
    QString title, text, yesText, noText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // A non-null placeholder that is only compared and never used, so reading nullptr afterwards
    // proves the handler stored the box's real parent.
    QWidget* parent = reinterpret_cast<QWidget*>(1);
    auto seen = modal::whenShown<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        parent = box->parentWidget();
        yesText = box->button(QMessageBox::Yes)->text();
        noText = box->button(QMessageBox::No)->text();
        // Clicking No answers the question, so askConfirmation can return and the checks can run.
        box->button(QMessageBox::No)->click();
        return true;
    });
    askConfirmation("Open in browser? ");
    QVERIFY(*seen);
    QCOMPARE(title, QString("Tips"));
    QCOMPARE(text, QString("Open in browser? "));
    QCOMPARE(icon, QMessageBox::Question);
    QCOMPARE(parent, nullptr);
    QCOMPARE(yesText, QString("Enter"));
    QCOMPARE(noText, QString("Cancel"));
}

void AskConfirmationTest::answers_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    // 0x4000 and 0x10000 are Qt's QMessageBox::Yes and QMessageBox::No. Only Enter gives Yes;
    // Cancel, Escape and the close button all give No.
    QTest::newRow("Enter") << "enter" << 0x4000;
    QTest::newRow("Cancel") << "cancel" << 0x10000;
    QTest::newRow("Escape") << "escape" << 0x10000;
    QTest::newRow("close button") << "close" << 0x10000;
}

void AskConfirmationTest::answers()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    auto seen = modal::whenShown<QMessageBox>([how](QMessageBox* box) {
        // The handler captures how by value because it runs later, when the box appears during
        // askConfirmation.
        modal::answerQuestion(box, how);
        return true;
    });
    const int result = askConfirmation("Question? ");
    QVERIFY(*seen);
    QCOMPARE(result, expected);
}

QTEST_MAIN(AskConfirmationTest)
#include "tst_askConfirmation.moc"
