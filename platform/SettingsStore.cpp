#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QSettings>

namespace {

const char* const kOutputKey = "Setting/output_raw_file_path";
const char* const kInputKey = "Setting/input_raw_file_path_";
const char* const kRecentKey = "Setting/recent_recordings";

QString readDirectory(const QSettings& settings, const char* key)
{
    QString value = settings.value(key).toString();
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
}

SettingsStore::~SettingsStore()
{
    settings->setValue(kOutputKey, outputRawFilePath);
    settings->setValue(kInputKey, inputRawFilePath);
    // An empty list leaves no key behind (QSettings would write "@Invalid()").
    if (recentRecordings.isEmpty())
        settings->remove(kRecentKey);
    else
        settings->setValue(kRecentKey, recentRecordings);
    settings->sync();
    delete settings;
    qDebug() << "Write to config file.";
}
