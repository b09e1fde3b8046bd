#include "tests/support/loads_and_saves.h"

#include <string.h>

#include "wpgfilter/result_codes.h"
#include "modules/wpg1/wpg_layout.h"
#include "tests/support/fault_sweep.h"
#include "tests/support/recording_host.h"
#include "tests/testkernel/test_kernel.h"

namespace wpgtest {

namespace {

LoadOutcome LoadFileOnce(const Bytes& file, const LoadSetup& setup, const ModuleEntryPoints& module) {
    testkernel::PutFile("in.wpg", file);
    // Width and depth for the defaults come from the bitmap fields, read without the module.
    int32_t file_width = 0, file_height = 0, file_depth = 8;
    {
        int32_t handle = testkernel::OpenForHost("in.wpg");
        FileInfoRecord info{};
        InfoRequest request{};
        request.FileHandle = handle;
        request.FileInfo = &info;
        testkernel::SetLogging(false);
        if (module.info(&request) == RESULT_SUCCESS) {
            file_width = info.Width;
            file_height = info.Height;
            file_depth = info.BitsPerPixel;
        }
        testkernel::CloseForHost(handle);
        testkernel::SetLogging(true);
        // The query above must not use up an injected fault: counting starts afresh.
        testkernel::RestartCounting();
    }
    testkernel::FailCallNumber(setup.fail_call_number);
    LoadOutcome outcome;
    HostBitmap target;
    HostBitmapInit(&target, setup.target_width >= 0 ? setup.target_width : file_width,
                   setup.target_height >= 0 ? setup.target_height : file_height, setup.target_depth);
    target.descriptor.OrderCode = setup.order_code;
    RecordingHost& host = Host();
    if (host.row_bytes == 0) host.row_bytes = (size_t)WpgStride(file_width, file_depth);

    LoadRequest request{};
    request.FileName = "in.wpg";
    request.Bitmap = &target.descriptor;
    request.RowCallback = RecordingRowCallback;
    request.ReadBufferSize = setup.read_buffer_size;
    outcome.result = module.load(&request);
    outcome.target = target.descriptor;
    outcome.deliveries = host.deliveries;
    for (const testkernel::Call& call : testkernel::Log()) {
        if (call.op == testkernel::Op::SetPalette) outcome.palette = call.bytes;
    }
    HostBitmapFree(&target);
    return outcome;
}

int32_t SaveImageOnce(const Image& image, int32_t file_depth, int fail_call_number, const ModuleEntryPoints& module) {
    HostBitmap source;
    MakeSource(image, &source);
    SaveRequest request;
    memset(&request, Host().request_fill, sizeof request);
    request.FileName = "out.wpg";
    request.Bitmap = &source.descriptor;
    request.FileDepth = file_depth >= 0 ? file_depth : image.depth;
    request.PrepareRows = RecordingPrepareRows;
    request.FetchRow = RecordingFetchRow;
    request.ReleaseRows = RecordingReleaseRows;
    testkernel::FailCallNumber(fail_call_number);
    SaveRequest before;
    memcpy(&before, &request, sizeof request);
    int32_t result = module.save(&request);
    Host().request_untouched = memcmp(&before, &request, sizeof request) == 0;
    HostBitmapFree(&source);
    return result;
}

}  // namespace

LoadOutcome LoadFile(const Bytes& file, const LoadSetup& setup, const ModuleEntryPoints& module) {
    if (SweepWanted(setup.fail_call_number)) {
        SweepLoad([&](int k) {
            LoadSetup faulty = setup;
            faulty.fail_call_number = k;
            return LoadFileOnce(file, faulty, module).result;
        });
    }
    return LoadFileOnce(file, setup, module);
}

void MakeSource(const Image& image, HostBitmap* bitmap) {
    HostBitmap& source = *bitmap;
    HostBitmapInit(&source, image.width, image.height, image.depth);
    source.descriptor.XResolution = image.x_resolution;
    source.descriptor.YResolution = image.y_resolution;
    source.descriptor.ColorCount = image.color_count;
    source.descriptor.RowLayout = image.row_layout;
    for (size_t i = 0; i < image.palette.size() && i < 256; ++i) {
        source.palette[i][PALETTE_RED] = image.palette[i][0];
        source.palette[i][PALETTE_GREEN] = image.palette[i][1];
        source.palette[i][PALETTE_BLUE] = image.palette[i][2];
    }
    for (int32_t y = 0; y < source.pixel_rows && (size_t)y < image.rows.size(); ++y) {
        size_t n = image.rows[y].size() < (size_t)source.pixel_stride ? image.rows[y].size()
                                                                       : (size_t)source.pixel_stride;
        if (n > 0) memcpy(HostBitmapRow(&source, y), image.rows[y].data(), n);  // a 0-wide row has no data()
    }
}

int32_t SaveImage(const Image& image, int32_t file_depth, int fail_call_number, const ModuleEntryPoints& module) {
    if (SweepWanted(fail_call_number)) {
        SweepSave([&](int k) { return SaveImageOnce(image, file_depth, k, module); });
    }
    return SaveImageOnce(image, file_depth, fail_call_number, module);
}

Bytes SavedFile() { return testkernel::File("out.wpg"); }

}  // namespace wpgtest
