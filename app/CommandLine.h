#pragma once

#include <QString>
#include <QStringList>

// The viewer's command line: `OrvaneView [--help] [--version] [FILE]`.
//
// It is read before the application object exists, so that --help and
// --version print and end the process without a display.
struct CommandLine {
    // Process exit codes of the viewer.
    enum ExitCode {
        ExitOk = 0,     // normal end, or --help / --version printed
        ExitUsage = 2,  // an unknown option or more than one file
    };

    bool quit = false;  // print `output` and end with `exitCode` without a window
    int exitCode = ExitOk;
    QString output;         // the text to print (standard output for 0, standard error otherwise)
    QString recordingPath;  // the FILE argument, empty when none was given

    // Reads the arguments (the program name first, as argv gives them).
    static CommandLine parse(const QStringList& arguments);
    // The version printed by --version (the project's version).
    static QString version();
    // Prints `output` where the user sees it and returns exitCode. A Windows
    // GUI program has no console of its own: it writes to the console of the
    // shell that started it, if any.
    int print() const;
};
