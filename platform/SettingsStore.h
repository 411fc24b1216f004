#pragma once

#include <QString>
#include <QStringList>

class QSettings;

// The two remembered directories (last save and last open of a recording),
// the recently opened recordings and network streams. Read from the INI settings file at
// construction, written back once at destruction. A missing or empty
// directory means the executable's directory; a missing recent list is an
// empty one.
class SettingsStore {
public:
    // fileName is resolved against the current working directory.
    explicit SettingsStore(const QString& fileName);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString outputRawFilePath;     // directory offered when a recording is saved
    QString inputRawFilePath;      // directory offered when a recording is opened
    QStringList recentRecordings;  // absolute paths, newest first
    QStringList recentStreams;     // network streams ("host:port" or socket paths), newest first

private:
    QSettings* settings;
};
