/*
 * Turns the argument list into a CommandLine value that either names a recording to open or tells
 * the caller to print text and end the process. parse() checks in a fixed order (unknown option,
 * help, version, more than one FILE), and the first match decides the result and its exit code.
 * print() writes the prepared text to standard output for exit code 0 and to standard error
 * otherwise, then returns that code.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

#include <cstdio>

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef ORVANE_VIEW_VERSION
// Used when the build passes no version, so --version still prints a number.
#define ORVANE_VIEW_VERSION "0.0.0"
#endif

QString CommandLine::version()
{
    return QStringLiteral(ORVANE_VIEW_VERSION);
}

CommandLine CommandLine::parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription("OrvaneView, a viewer for event cameras and event recordings.");
    const QCommandLineOption help(QStringList{"h", "help"}, "Print this help and exit.");
    const QCommandLineOption version(QStringList{"v", "version"}, "Print the version and exit.");
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        "FILE",
        "An event recording (raw EVT, AEDAT 4, DAT, HDF5, NumPy or CSV) to open and play after start-up.",
        "[FILE]");

    // The help text names the program as it was started.
    const QString program = arguments.isEmpty() ? QString("OrvaneView") : arguments.first();
    const auto helpText = [&parser, &program]() {
        QString text = parser.helpText();
        // helpText() names the program from the application object, which
        // does not exist yet.
        const int end = text.indexOf(' ', QStringLiteral("Usage: ").size());
        // Replaces the program name between "Usage: " (7 characters) and the next space: in
        // "Usage: x [options] [FILE]" end is 8, so the single character at 7 becomes the program
        // as started.
        if (text.startsWith("Usage: ") && end > 0) text.replace(7, end - 7, program);
        text +=
            "\nExit codes:\n"
            "  0  normal end (also after --help and --version)\n"
            "  2  wrong usage: an unknown option or more than one FILE\n";
        return text;
    };

    CommandLine result;
    // An unknown option fails here; the error comes before the help text, with exit code 2.
    if (!parser.parse(arguments)) {
        result.quit = true;
        result.exitCode = ExitUsage;
        result.output = parser.errorText() + "\n\n" + helpText();
        return result;
    }
    // Help is tested before version, so "-h -v" prints the help only.
    if (parser.isSet(help)) {
        result.quit = true;
        result.output = helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.quit = true;
        result.output = "OrvaneView " + CommandLine::version() + "\n";
        return result;
    }
    const QStringList files = parser.positionalArguments();
    // Two or more positionals are a usage error rather than a silent choice of the first.
    if (files.size() > 1) {
        result.quit = true;
        result.exitCode = ExitUsage;
        result.output = "More than one FILE given: " + files.join(' ') + "\n\n" + helpText();
        return result;
    }
    if (!files.isEmpty()) result.recordingPath = files.first();
    return result;
}

int CommandLine::print() const
{
#if defined(_WIN32)
    // Succeeds only when the starting shell has a console; otherwise the text goes to whatever
    // standard streams the process already has.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        std::FILE* ignored = nullptr;
        freopen_s(&ignored, "CONOUT$", "w", stdout);
        freopen_s(&ignored, "CONOUT$", "w", stderr);
    }
#endif
    std::FILE* out = exitCode == ExitOk ? stdout : stderr;
    std::fputs(output.toLocal8Bit().constData(), out);
    std::fflush(out);
    return exitCode;
}
