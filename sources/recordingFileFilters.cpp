/*
 * Builds the name filters of the Open Recording dialog as a list, and joins that same list for
 * callers that need a single filter string.
 */
#include "sources/recordingFileFilters.h"

QStringList recordingFileFilters()
{
    return {
        "Event recordings (*.raw *.aedat4 *.aedat *.dat *.h5 *.hdf5 *.npy *.csv *.txt)",
        "RAW files (*.raw)",
        "AEDAT 4 files (*.aedat4 *.aedat)",
        "AEDAT 3 and AEDAT 2 files (*.aedat)",
        "DAT files (*.dat)",
        "HDF5 files (*.h5 *.hdf5)",
        "NumPy files (*.npy)",
        "CSV files (*.csv *.txt)",
        "All files (*)",
    };
}

QString recordingFileFilter()
{
    // QFileDialog takes all its filters as one string and splits it on ";;".
    return recordingFileFilters().join(";;");
}
