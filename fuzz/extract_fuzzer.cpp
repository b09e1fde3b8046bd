// The pictures inside a document from arbitrary bytes: the WordPerfect readers, the search of
// streams and libgsf's compound files. Every picture keeps its number in order, is taken whole
// as WPG bytes no longer than the input or says why not in one line, and the heap stays within
// a bound of the input's size and libgsf's own.
#include <string>

#include "fuzz/harness.h"
#include "platform/document/document_pictures.h"

namespace {

void RequireLine(const std::string& line) { WPG_REQUIRE(!line.empty() && line.find('\n') == std::string::npos); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    wpgfuzz::Run run;
    wpgfuzz::StartHeapPeak();
    const DocumentPictures found = ReadDocumentPictures(data, size);
    for (const std::string& line : found.problems) RequireLine(line);
    for (size_t i = 0; i < found.pictures.size(); ++i) {
        const DocumentPicture& picture = found.pictures[i];
        WPG_REQUIRE(picture.number == (int)i + 1);
        WPG_REQUIRE(picture.problem.empty() == !picture.bytes.empty());
        if (!picture.problem.empty()) {
            RequireLine(picture.problem);
            continue;
        }
        WPG_REQUIRE(picture.bytes.size() >= 16 && picture.bytes.size() <= size);
        WPG_REQUIRE(picture.bytes[0] == 0xFF && picture.bytes[1] == 'W' && picture.bytes[2] == 'P' &&
                    picture.bytes[3] == 'C');
    }
    wpgfuzz::Note("heap peak %zu bytes for %zu bytes of input\n", wpgfuzz::HeapPeak(), size);
    // The streams read at most twice the input, the pictures' copies are no more; libgsf sizes
    // an open stream's list of sectors from the size its directory states (a 32-bit size over
    // 512-byte sectors: up to 32 MB), and opens one stream at a time.
    WPG_REQUIRE(wpgfuzz::HeapPeak() <= 16 * size + ((size_t)48 << 20));
    return 0;
}
