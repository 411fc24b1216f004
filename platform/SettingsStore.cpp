/*
 * Keeps the app's remembered directories and recent lists in an INI file. The constructor reads
 * all four values and the destructor writes them back, so changes made in between are saved only
 * when the object is destroyed. An empty or missing directory becomes the executable's directory,
 * and that directory is what gets written back the next time.
 */
#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

namespace {

const char* const kOutputKey = "Setting/output_raw_file_path";
const char* const kInputKey = "Setting/input_raw_file_path_";
const char* const kRecentKey = "Setting/recent_recordings";
const char* const kRecentStreamsKey = "Setting/recent_network_streams";

// An empty list leaves no key behind (QSettings would write "@Invalid()").
void writeList(QSettings& settings, const char* key, const QStringList& list)
{
    if (list.isEmpty())
        settings.remove(key);
    else
        settings.setValue(key, list);
}

QString readDirectory(const QSettings& settings, const char* key)
{
    QString value = settings.value(key).toString();
    // A missing key also gives an empty string, so both cases fall back to the application's
    // directory.
    if (value == QString("")) value = QCoreApplication::applicationDirPath();
    return value;
}

}  // namespace

SettingsStore::SettingsStore(const QString& fileName)
    : settings(new QSettings(fileName, QSettings::IniFormat))
{
    outputRawFilePath = readDirectory(*settings, kOutputKey);
    inputRawFilePath = readDirectory(*settings, kInputKey);
    recentRecordings = settings->value(kRecentKey).toStringList();
    // A missing key yields an empty list.
    recentStreams = settings->value(kRecentStreamsKey).toStringList();
}

SettingsStore::~SettingsStore()
{
    settings->setValue(kOutputKey, outputRawFilePath);
    settings->setValue(kInputKey, inputRawFilePath);
    writeList(*settings, kRecentKey, recentRecordings);
    writeList(*settings, kRecentStreamsKey, recentStreams);
    // Flushed explicitly before the QSettings object is deleted.
    settings->sync();
    delete settings;
    qDebug() << "Write to config file.";
}
