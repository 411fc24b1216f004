// Every form of the viewer is a Designer file: Designer's loader reads it and
// builds the very widget tree that the compiled form (uic) builds - the same
// objects, classes, geometry limits, texts and style sheets.
#include <QDialog>
#include <QFile>
#include <QLayout>
#include <QUiLoader>
#include <QtTest>

#include <functional>
#include <memory>

#include "dialogs/ui_CamerasList.h"
#include "dialogs/ui_InitDialog.h"
#include "dialogs/ui_WaitingWin.h"
#include "display/ui_ShowImageForm.h"
#include "mainwindow/ui_MainWidget.h"
#include "timeline/EventRateStrip.h"

namespace {

// One line per object of a tree, with what a designer sets on it.
QStringList describe(QObject* root)
{
    QStringList lines;
    // The walker is a std::function so the lambda can call itself; each level indents its line by
    // one more space, so a child at depth 2 starts with two spaces.
    std::function<void(QObject*, int)> walk = [&](QObject* o, int depth) {
        QString line = QString(depth, ' ') + o->metaObject()->className() + " " + o->objectName();
        if (auto* w = qobject_cast<QWidget*>(o)) {
            // Geometry limits, then the font family only when a font was set on the widget itself
            // (otherwise an empty field, so inherited fonts never differ), then the style sheet in
            // brackets.
            line += QString(" min %1x%2 max %3x%4 %5 [%6]")
                        .arg(w->minimumWidth())
                        .arg(w->minimumHeight())
                        .arg(w->maximumWidth())
                        .arg(w->maximumHeight())
                        .arg(w->testAttribute(Qt::WA_SetFont) ? w->font().family() : QString())
                        .arg(w->styleSheet());
            // A property the object does not have reads as an invalid QVariant and is left out, so
            // each class adds only those of the five it has.
            for (const char* property : {"text", "placeholderText", "windowTitle", "checkable", "flat"}) {
                const QVariant value = w->property(property);
                if (value.isValid()) line += QString(" %1=%2").arg(property, value.toString());
            }
        } else if (auto* l = qobject_cast<QLayout*>(o)) {
            const QMargins m = l->contentsMargins();
            line += QString(" spacing %1 margins %2,%3,%4,%5")
                        .arg(l->spacing())
                        .arg(m.left())
                        .arg(m.top())
                        .arg(m.right())
                        .arg(m.bottom());
        }
        lines << line;
        // Children are walked in list order and the two trees are compared line by line, so both
        // builders must create the objects in the same order.
        for (QObject* child : o->children()) {
            // Qt's own helpers (scroll area parts, the loader's translation
            // watcher) are not part of the form.
            const bool part = child->isWidgetType() || qobject_cast<QLayout*>(child);
            if (part && !child->objectName().startsWith("qt_")) walk(child, depth + 1);
        }
    };
    walk(root, 0);
    return lines;
}

// Designer's loader, which also knows the viewer's own widgets that forms
// name (as Designer knows them from a plugin).
class FormLoader : public QUiLoader {
public:
    // Called by the loader for every widget the form names; the strip is built here directly, and
    // every other class goes to the base loader.
    QWidget* createWidget(const QString& className, QWidget* parent, const QString& name) override
    {
        if (className == "EventRateStrip") {
            auto* strip = new EventRateStrip(parent);
            strip->setObjectName(name);
            return strip;
        }
        return QUiLoader::createWidget(className, parent, name);
    }
};

// Builds a form the way the application does: the root of the given class, then uic's setupUi. The
// Form object only holds pointers into the tree and may go out of scope, since the widgets hang
// off root.
template <typename Root, typename Form>
std::unique_ptr<QWidget> compiled()
{
    auto root = std::make_unique<Root>();
    Form form;
    form.setupUi(root.get());
    return root;
}

}  // namespace

class FormsTest : public QObject {
    Q_OBJECT

private slots:
    void loadsAsCompiled_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("rootName");
        // A function pointer has no test-data column type of its own, so it travels as void* and
        // is cast back to the same Build type before the call.
        QTest::addColumn<void*>("build");  // std::unique_ptr<QWidget> (*)()
        using Build = std::unique_ptr<QWidget> (*)();
        const auto add = [](const char* file, const char* root, Build build) {
            QTest::newRow(file) << QString(file) << QString(root) << reinterpret_cast<void*>(build);
        };
        add("mainwindow/MainWidget.ui", "Widget", &compiled<QWidget, Ui::Widget>);
        add("display/ShowImageForm.ui", "ShowImageForm", &compiled<QWidget, Ui::ShowImageForm>);
        add("dialogs/CamerasList.ui", "CamerasList", &compiled<QDialog, Ui::CamerasList>);
        add("dialogs/InitDialog.ui", "InitDialog", &compiled<QDialog, Ui::InitDialog>);
        add("dialogs/WaitingWin.ui", "WaitingWin", &compiled<QDialog, Ui::WaitingWin>);
    }

    void loadsAsCompiled()
    {
        QFETCH(QString, file);
        QFETCH(QString, rootName);
        QFETCH(void*, build);
        // Forms are read from the source tree named by ORVANE_SOURCE_DIR; when that is unset the
        // path starts at the filesystem root and the open fails with the file name as message.
        QFile ui(qEnvironmentVariable("ORVANE_SOURCE_DIR") + "/" + file);
        QVERIFY2(ui.open(QIODevice::ReadOnly), qPrintable(ui.fileName()));
        FormLoader loader;
        std::unique_ptr<QWidget> loaded(loader.load(&ui));
        QVERIFY2(loaded, qPrintable(loader.errorString()));
        QCOMPARE(loaded->objectName(), rootName);

        using Build = std::unique_ptr<QWidget> (*)();
        std::unique_ptr<QWidget> built = reinterpret_cast<Build>(build)();
        const QStringList want = describe(built.get());
        const QStringList got = describe(loaded.get());
        // At least a root and two objects, so a broken build cannot pass by comparing two
        // near-empty lists.
        QVERIFY(want.size() >= 3);
        // Lines are compared before the counts so a failure names the first differing object
        // rather than only a size mismatch.
        for (int i = 0; i < qMin(want.size(), got.size()); ++i) QCOMPARE(got.at(i), want.at(i));
        QCOMPARE(got.size(), want.size());
    }
};

QTEST_MAIN(FormsTest)
#include "tst_Forms.moc"
