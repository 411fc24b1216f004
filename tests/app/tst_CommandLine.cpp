// The viewer's command line, as main() reads it before any window exists.
#include <QtTest>

#include "app/CommandLine.h"

// Table-driven test of CommandLine::parse. Each row gives an argument list and the expected quit
// flag, exit code, a piece of the printed text and recording path. Help and version quit with code
// 0, bad usage quits with code 2, and an ordinary run leaves quit false with no output and at most
// one file. A second test ties CommandLine::version to the version the build supplies.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void versionIsTheProjectsVersion();
};

void CommandLineTest::parse_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("quit");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("outputHas");  // a part of the printed text
    QTest::addColumn<QString>("file");
    // An empty QString in a row means that no output or no file is expected.
    const QString none;
    QTest::newRow("nothing") << QStringList{"OrvaneView"} << false << 0 << none << none;
    QTest::newRow("a file") << QStringList{"OrvaneView", "/data/run 1.raw"} << false << 0 << none
                            << "/data/run 1.raw";
    QTest::newRow("a relative file") << QStringList{"OrvaneView", "run.raw"} << false << 0 << none
                                     << "run.raw";
    // After "--", an argument that starts with a dash is taken as the file, not as an option.
    QTest::newRow("a file after --") << QStringList{"OrvaneView", "--", "-odd.raw"} << false << 0 << none
                                     << "-odd.raw";
    QTest::newRow("--help") << QStringList{"OrvaneView", "--help"} << true << 0
                            << "Usage: OrvaneView [options] [FILE]" << none;
    // Help takes precedence over a file: quit is set and recordingPath stays empty.
    QTest::newRow("-h with a file") << QStringList{"OrvaneView", "-h", "a.raw"} << true << 0 << "--version"
                                    << none;
    QTest::newRow("help names the exit codes")
        << QStringList{"OrvaneView", "--help"} << true << 0 << "2  wrong usage" << none;
    QTest::newRow("--version") << QStringList{"OrvaneView", "--version"} << true << 0
                               << "OrvaneView " + CommandLine::version() + "\n"
                               << none;
    QTest::newRow("-v") << QStringList{"OrvaneView", "-v"} << true << 0 << "OrvaneView " << none;
    // Usage errors quit with exit code 2 and name the offending argument or arguments in the
    // output.
    QTest::newRow("unknown option") << QStringList{"OrvaneView", "--fast"} << true << 2
                                    << "Unknown option 'fast'." << none;
    QTest::newRow("two files") << QStringList{"OrvaneView", "a.raw", "b.raw"} << true << 2
                               << "More than one FILE given: a.raw b.raw" << none;
    // The usage line repeats arguments[0] exactly as given, full path included.
    QTest::newRow("program path in the usage") << QStringList{"/opt/bin/OrvaneView", "--help"} << true << 0
                                               << "Usage: /opt/bin/OrvaneView [options] [FILE]" << none;
}

void CommandLineTest::parse()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, quit);
    QFETCH(int, exitCode);
    QFETCH(QString, outputHas);
    QFETCH(QString, file);
    const CommandLine line = CommandLine::parse(arguments);
    QCOMPARE(line.quit, quit);
    QCOMPARE(line.exitCode, exitCode);
    QCOMPARE(line.recordingPath, file);
    // When outputHas is empty the output must be empty. Otherwise the output only has to contain
    // that text, and it is printed if the check fails.
    if (outputHas.isEmpty()) {
        QVERIFY(line.output.isEmpty());
    } else {
        QVERIFY2(line.output.contains(outputHas), qPrintable(line.output));
    }
}

void CommandLineTest::versionIsTheProjectsVersion()
{
    // The version comes from the build, in MAJOR.MINOR.PATCH form.
    QVERIFY(QRegularExpression("^\\d+\\.\\d+\\.\\d+$").match(CommandLine::version()).hasMatch());
    QCOMPARE(CommandLine::version(), QString(ORVANE_PROJECT_VERSION));
}

// QTEST_GUILESS_MAIN creates only a QCoreApplication, which is all that parsing needs.
QTEST_GUILESS_MAIN(CommandLineTest)
#include "tst_CommandLine.moc"
