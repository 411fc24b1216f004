#pragma once

#include <QString>
#include <QStringList>

// The command that lists the machine's video controllers with their status.
struct VideoControllerProbe {
    QString program = QStringLiteral("wmic");
    QStringList arguments = {QStringLiteral("path"), QStringLiteral("win32_VideoController"),
                             QStringLiteral("get"), QStringLiteral("name,Status")};
    int timeoutMs = 1000;  // the probe never costs more than this
};

// Runs the probe synchronously and returns its standard output as one line:
// line breaks removed, whitespace collapsed and trimmed. A probe that is
// missing, fails or does not finish in time yields what it wrote so far
// (usually nothing); a probe still running at the timeout is killed.
QString runVideoControllerProbe(const VideoControllerProbe& probe = VideoControllerProbe());

// True when the probe text reports a failing controller ("Error", case-sensitive).
bool probeReportsError(const QString& probeText);

// Fixes the application-wide attributes; must run before the application
// object exists. Selects OpenGL ES when the probe reports an error or when
// forceOpenGLES is set.
void initApplicationAttributes(bool desktopSettingsAware, bool forceOpenGLES,
                               const VideoControllerProbe& probe = VideoControllerProbe());
