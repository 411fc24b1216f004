/*
 * Converts a Qt path to the bytes QFile::encodeName gives for it.
 */
#include "platform/driverPath.h"

#include <QFile>

std::string driverPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}
