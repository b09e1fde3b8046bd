// fltInfo on arbitrary bytes, through a handle the host opened, with a read or seek failing
// where the last byte chooses.
#include <string.h>

#include "wpgfilter/exports.h"
#include "wpgfilter/result_codes.h"
#include "fuzz/harness.h"
#include "tests/testkernel/test_kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run;
    wpgfuzz::Tail tail(data, size);
    const uint8_t fault = tail.Byte();
    testkernel::PutFile("in.wpg", tail.data, tail.size);
    if (fault & 0x80) testkernel::FailNth((fault & 0x40) ? testkernel::Op::Seek : testkernel::Op::Read, (fault & 0x3F) + 1);

    const int32_t handle = testkernel::OpenForHost("in.wpg");
    FileInfoRecord info;
    memset(&info, 0x5A, sizeof info);
    FileInfoRecord untouched = info;
    InfoRequest request{};
    request.FileHandle = handle;
    request.FileInfo = &info;
    const int32_t result = fltInfo(&request);

    WPG_REQUIRE(result == RESULT_SUCCESS || result == RESULT_BAD_FILE);
    if (result == RESULT_BAD_FILE) WPG_REQUIRE(memcmp(&info, &untouched, sizeof info) == 0);
    if (result == RESULT_SUCCESS) {
        WPG_REQUIRE(info.FormatCode == 54);
        WPG_REQUIRE(info.Width >= 0 && info.Width <= 0xFFFF && info.Height >= 0 && info.Height <= 0xFFFF);
        WPG_REQUIRE(memcmp(info.HostHead, untouched.HostHead, sizeof info.HostHead) == 0);
        WPG_REQUIRE(memcmp(info.HostGap2, untouched.HostGap2, sizeof info.HostGap2) == 0);
    }
    // The host's handle stays open; the module holds nothing.
    WPG_REQUIRE(testkernel::PositionOf(handle) >= 0);
    wpgfuzz::RequireReleased("fltInfo");
    testkernel::CloseForHost(handle);
    return 0;
}
