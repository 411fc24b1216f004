// A temporary folder made the working folder, where the main window reads and
// writes config.ini, for the tests that create windows; leave() goes back to
// the folder that was current before.
#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

class ScratchWorkingFolder {
public:
    // Makes the scratch folder current; false when it cannot be had.
    [[nodiscard]] bool enter()
    {
        previous = QDir::currentPath();
        return folder.isValid() && QDir::setCurrent(folder.path());
    }
    void leave() { QDir::setCurrent(previous); }

    QString path() const { return folder.path(); }
    QString filePath(const QString& name) const { return folder.filePath(name); }

private:
    QTemporaryDir folder;
    QString previous;
};
