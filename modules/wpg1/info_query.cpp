/*
 * Gathers the image's size, depth and resolution in a local WpgImageInfo first, and passes them to
 * the host's record only once the scan has succeeded.
 */
#include "modules/wpg1/info_query.h"

#include "modules/common/info_record.h"
#include "wpgfilter/kernel_services.h"
#include "wpgfilter/result_codes.h"
#include "modules/wpg1/header_scan.h"

namespace {

// UTF-16 "Run Length" with its terminating NUL: the module's only static data.
const uint16_t kCompressionName[COMPRESSION_NAME_UNITS] = {'R', 'u', 'n', ' ', 'L', 'e', 'n', 'g', 't', 'h', 0};

}  // namespace

int32_t RunInfoQuery(const InfoRequest* request) {
    const int32_t handle = request->FileHandle;
    FileInfoRecord* const record = request->FileInfo;
    // The host may hand over the handle at any position, so the scan is given a file standing at
    // offset 0.
    KernelSeek(handle, 0, KERNEL_SEEK_START);

    WpgImageInfo info;
    if (!ScanWpgHeader(handle, &info, 0)) return RESULT_BAD_FILE;

    FillInfoRecord(record, info.Width, info.Height, info.Depth, kCompressionName, info.XResolution, info.YResolution);
    return RESULT_SUCCESS;
}
