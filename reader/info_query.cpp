#include "reader/info_query.h"

#include "filter/kernel_services.h"
#include "filter/result_codes.h"
#include "reader/header_scan.h"

namespace {

enum { WPG_FORMAT_CODE = 54 };

// UTF-16 "Run Length" with its terminating NUL: the module's only static data.
const uint16_t kCompressionName[11] = {'R', 'u', 'n', ' ', 'L', 'e', 'n', 'g', 't', 'h', 0};

}  // namespace

int32_t RunInfoQuery(const InfoRequest* request) {
    const int32_t handle = request->FileHandle;
    FileInfoRecord* const record = request->FileInfo;
    KernelSeek(handle, 0, KERNEL_SEEK_START);

    WpgImageInfo info;
    if (!ScanWpgHeader(handle, &info, 0)) return RESULT_BAD_FILE;

    record->FormatCode = WPG_FORMAT_CODE;
    record->Width = (int32_t)info.Width;
    record->Height = (int32_t)info.Height;
    record->BitsPerPixel = (int32_t)info.Depth;
    // Rows padded to 4 bytes; unsigned 32-bit arithmetic keeps the low bits of an overflow.
    const uint32_t depth = (uint32_t)record->BitsPerPixel;
    const uint32_t width = (uint32_t)record->Width;
    const uint32_t height = (uint32_t)record->Height;
    record->ImageSize = (((depth * width + 31u) >> 3) & ~3u) * height;
    for (int i = 0; i < 11; ++i) record->CompressionName[i] = kCompressionName[i];
    record->XResolution = info.XResolution;
    record->YResolution = info.YResolution;
    return RESULT_SUCCESS;
}
