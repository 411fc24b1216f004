/*
 * Sets process-wide Qt attributes before the application object exists, choosing OpenGL ES from an
 * external probe's output. runVideoControllerProbe flattens the probe's output to one line,
 * probeReportsError searches it for "Error", and initApplicationAttributes combines that with the
 * force flag.
 */
#include "app/initApplicationAttributes.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

QString runVideoControllerProbe(const VideoControllerProbe& probe)
{
    // The probe is a Windows program: where it is not found (elsewhere),
    // nothing is started.
    const QString program = QStandardPaths::findExecutable(probe.program);
    if (program.isEmpty()) return QString();
    QProcess process;
    process.start(program, probe.arguments, QIODevice::ReadWrite);
    // Returns after the timeout even if the probe still runs; what it has written by then is read
    // below.
    process.waitForFinished(probe.timeoutMs);
    QString text = QString::fromLocal8Bit(process.readAllStandardOutput());
    if (process.state() != QProcess::NotRunning) {
        // End it here rather than in the destructor, which would complain.
        process.kill();
        process.waitForFinished(probe.timeoutMs);
    }
    // Breaks are removed without a space, so words across a break join: "A\r\nB" becomes "AB".
    text.replace("\r", "");
    text.replace("\n", "");
    return text.simplified().trimmed();
}

bool probeReportsError(const QString& probeText)
{
    return probeText.contains(QStringLiteral("Error"), Qt::CaseSensitive);
}

void initApplicationAttributes(bool desktopSettingsAware, bool forceOpenGLES,
                               const VideoControllerProbe& probe)
{
    QGuiApplication::setDesktopSettingsAware(desktopSettingsAware);
    QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Floor);

    const QString probeText = runVideoControllerProbe(probe);
    // Either a probe error or the caller's flag is enough to select OpenGL ES.
    if (probeReportsError(probeText) || forceOpenGLES)
        QCoreApplication::setAttribute(Qt::AA_UseOpenGLES, true);
    // Set in every case, independent of the probe.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, true);
}
