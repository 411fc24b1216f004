/*
 * Checks setSquareCorners on a widget's style sheet. Squaring rewrites each radius declaration to
 * 0px and leaves the rest of the sheet alone, and squaring a second time changes nothing more.
 * Rounding gives back the exact sheet that was set before the first squaring.
 */
#include <QTest>
#include <QWidget>

#include "widgets/setSquareCorners.h"

class SquareCornersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every radius of the sheet goes to 0px; the rest of the sheet stays.
    void squaresEveryRadius_data()
    {
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<QString>("square");
        QTest::newRow("one radius") << "QWidget#a{\nbackground: #F2F2F2;\nborder-radius: 9px;\n}"
                                    << "QWidget#a{\nbackground: #F2F2F2;\nborder-radius:0px;\n}";
        QTest::newRow("corner radii, last without semicolon")
            << "QMenu{margin:0px; border-bottom-left-radius:5px; border-bottom-right-radius:5px}"
            << "QMenu{margin:0px; border-bottom-left-radius:0px; border-bottom-right-radius:0px}";
        // The spaces around the colon go too: every squared declaration reads name:0px.
        QTest::newRow("several rules")
            << "QFrame:frame{border-top-left-radius:9px; border:none;} Q#b{border-radius : 6px;}"
            << "QFrame:frame{border-top-left-radius:0px; border:none;} Q#b{border-radius:0px;}";
        // A sheet without radii comes through every step unchanged.
        QTest::newRow("no radius") << "QWidget{border:0px;}"
                                   << "QWidget{border:0px;}";
    }

    void squaresEveryRadius()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, square);
        QWidget widget;
        widget.setStyleSheet(sheet);
        setSquareCorners(&widget, true);
        QCOMPARE(widget.styleSheet(), square);
        // A second squaring must not lose the sheet that rounding restores later.
        setSquareCorners(&widget, true);
        QCOMPARE(widget.styleSheet(), square);
        // Rounding restores the sheet character for character, with its original spacing and
        // values.
        setSquareCorners(&widget, false);
        QCOMPARE(widget.styleSheet(), sheet);
    }

    // Rounding a widget that was never squared leaves its sheet alone.
    void roundingAnUntouchedWidgetKeepsItsSheet()
    {
        QWidget widget;
        widget.setStyleSheet("QWidget{border-radius:4px;}");
        setSquareCorners(&widget, false);
        QCOMPARE(widget.styleSheet(), QString("QWidget{border-radius:4px;}"));
    }
};

QTEST_MAIN(SquareCornersTest)
#include "test_square_corners.moc"
