// The pictures inside a document from arbitrary bytes: the WordPerfect readers, the search of
// streams and libgsf's compound files. Every picture keeps its number in order, is taken whole
// as WPG bytes no longer than the input or says why not in one line, and the heap stays within
// a bound of the input's size.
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
    // The streams read at most twice the input; libgsf's tables and the pictures' copies beside them.
    WPG_REQUIRE(wpgfuzz::HeapPeak() <= 16 * size + ((size_t)16 << 20));
    return 0;
}
