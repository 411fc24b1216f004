#pragma once

#include <QString>
#include <QStringList>

// The name filters of the Open Recording dialog: every format the viewer
// reads at once first, then one per format (the raw files' own among them),
// then every file (formats are told by content, not by name).
QStringList recordingFileFilters();
// The same, as one string for QFileDialog (";;" between the filters).
QString recordingFileFilter();
