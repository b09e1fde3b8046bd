// PNG row filters (types 0 to 4), chosen per row by the usual heuristic: the filter whose
// output bytes, read as signed, sum smallest in magnitude. Rows of images below 8 bits per
// pixel are filtered with a pixel of one byte, as PNG says.
#ifndef WPG_HOSTS_WPG_PNG_FILTERS_H
#define WPG_HOSTS_WPG_PNG_FILTERS_H

#include <stddef.h>
#include <stdint.h>

enum PngFilterType { PNG_FILTER_NONE = 0, PNG_FILTER_SUB = 1, PNG_FILTER_UP = 2,
                     PNG_FILTER_AVERAGE = 3, PNG_FILTER_PAETH = 4 };

// Writes the filter type byte and row_bytes filtered bytes to out. previous is the raw row
// above (all zeros for the first row); pixel_bytes is 1 to 8.
void FilterRow(PngFilterType type, const uint8_t* row, const uint8_t* previous,
               size_t row_bytes, int pixel_bytes, uint8_t* out);
// The type the heuristic picks for this row (ties go to the lower type).
PngFilterType ChooseFilter(const uint8_t* row, const uint8_t* previous, size_t row_bytes,
                           int pixel_bytes);

// Up when at least half the row's bytes equal those above, else none.
PngFilterType ChooseRepeatFilter(const uint8_t* row, const uint8_t* previous, size_t row_bytes);

#endif
