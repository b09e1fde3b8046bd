// The values our host functions return to stop the module, every result of a load or a save in
// the words a failure line gives, and when that line carries the result code.
#ifndef WPG_HOSTS_WPG_RESULTS_H
#define WPG_HOSTS_WPG_RESULTS_H

#include <stdint.h>

#include <string>

// Values our RowCallback and FetchRow return to stop the module; it hands them back unchanged.
// They lie outside the module's own result codes so that a failure tells its cause.
enum HostStop {
    STOP_FIRST_ROW = 2,         // the information query's cheap load has what it needs
    STOP_WRITE_FAILED = -1001,  // the output could not be written
    STOP_INTERRUPTED = -1002,   // a stop signal arrived
    STOP_BAD_PNG = -1003,       // the PNG's row data could not be read
    STOP_FORMAT = -1004,        // the image does not fit the output format asked for
    STOP_ROW_ORDER = -1005,     // the module asked for a row out of order
    STOP_CANCELLED = -1006      // the application asked for no image (a zero size)
};

// A failure line's cause: the words, then " (result N)" when N is a code the module made
// itself; a HostStop value (handed back unchanged) is named by the words and carries none.
std::string FailureCause(const std::string& words, int32_t result);

// What went wrong, in words, for a result of the module (a load or a save).
// scanned: the load got past the header scan (its target's RowLayout was written).
// depth: the file's bits per pixel, named when the load refuses it.
std::string DescribeLoadResult(int32_t result, bool scanned, int32_t depth = 0);
std::string DescribeSaveResult(int32_t result);
// "cannot write the output: ..." for an errno; EFBIG is the file size limit (ulimit -f).
std::string DescribeWriteError(int error_number);

#endif
