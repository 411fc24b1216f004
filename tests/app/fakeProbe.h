#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// A stand-in for the video-controller probe: a shell script named "wmic" in
// its own directory, which a test puts first on PATH or names directly.
class FakeProbe {
public:
    // `body` is the script after its "#!/bin/sh" line.
    bool write(const QByteArray& body)
    {
        if (!dir.isValid()) return false;
        QFile script(path());
        if (!script.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        script.write("#!/bin/sh\n" + body + "\n");
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString path() const { return dir.filePath("wmic"); }
    QString directory() const { return dir.path(); }

private:
    QTemporaryDir dir;
};
