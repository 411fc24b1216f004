#pragma once

#include <QString>

class QSettings;

// The two remembered directories (last save and last open of a recording).
// Read from the INI settings file at construction, written back once at
// destruction. A missing or empty value means the executable's directory.
class SettingsStore {
public:
    // fileName is resolved against the current working directory.
    explicit SettingsStore(const QString& fileName);
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString outputRawFilePath;  // directory offered when a recording is saved
    QString inputRawFilePath;   // directory offered when a recording is opened

private:
    QSettings* settings;
};
