// The path of a file as the driver (and anything that opens files through
// the C library) takes it: in the local 8-bit encoding of file names, the
// same for every caller, so that a recording under a folder with non-ASCII
// letters opens everywhere or nowhere.
#pragma once

#include <QString>

#include <string>

std::string driverPath(const QString& path);
