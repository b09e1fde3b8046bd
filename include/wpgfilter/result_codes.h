// Result codes of the entry points. Besides these, fltLoad returns a RowCallback result other
// than 1, and fltSave a PrepareRows result below 1 or a FetchRow result other than 1, unchanged.
#ifndef WPG_FILTER_RESULT_CODES_H
#define WPG_FILTER_RESULT_CODES_H

enum {
    RESULT_SUCCESS = 1,             // the call did all its work
    RESULT_ROW_OVERRUN = 0,         // a row's packets ran past its stride before the last row
    RESULT_NO_MEMORY = -1,          // a buffer could not be allocated
    RESULT_WRITE_FAILED = -5,       // the file could not be written whole
    RESULT_BAD_FILE = -9,           // not a WPG file with a bitmap the module reads
    RESULT_OPEN_FAILED = -10,       // the file to load could not be opened
    RESULT_CREATE_FAILED = -14,     // the file to save could not be opened for writing
    RESULT_UNSUPPORTED_DEPTH = -27  // a depth the call does not take
};

#endif
