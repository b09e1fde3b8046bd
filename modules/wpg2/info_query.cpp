#include "modules/wpg2/info_query.h"

#include "modules/common/info_record.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg2/bitmap_format.h"
#include "modules/wpg2/record_scan.h"

namespace {

// UTF-16 names with their terminating NUL, padded to the field: the module's only static data.
const uint16_t kRunLengthName[COMPRESSION_NAME_UNITS] = {'R', 'u', 'n', ' ', 'L', 'e', 'n', 'g', 't', 'h', 0};
const uint16_t kNoneName[COMPRESSION_NAME_UNITS] = {'N', 'o', 'n', 'e', 0};

}  // namespace

int32_t RunWpg2InfoQuery(const InfoRequest* request) {
    const int32_t handle = request->FileHandle;
    FileInfoRecord* const record = request->FileInfo;
    KernelSeek(handle, 0, KERNEL_SEEK_START);

    Wpg2ImageInfo info;
    if (!ScanWpg2File(handle, &info, 0)) return RESULT_BAD_FILE;
    const int32_t verdict = Wpg2BitmapVerdict(&info);
    if (verdict != RESULT_SUCCESS) return verdict;

    // At most 65535 x 65535 x 8 bits, so the image size of a WPG 2 file never overflows.
    const uint16_t* name = info.Compression == WPG2_COMPRESSION_RUN_LENGTH ? kRunLengthName : kNoneName;
    FillInfoRecord(record, info.Width, info.Height, Wpg2DeliveredBits(Wpg2BitsOfDepthCode(info.DepthCode)), name,
                   info.XResolution, info.YResolution);
    return RESULT_SUCCESS;
}
