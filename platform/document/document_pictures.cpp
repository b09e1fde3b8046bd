#include "platform/document/document_pictures.h"

#include "format/wpg_records.h"
#include "platform/document/ole_streams.h"
#include "platform/document/stream_pictures.h"
#include "platform/document/wp_document.h"

namespace {

// Takes what a reader found in bytes, naming each picture's place with prefix before it.
void Take(const uint8_t* bytes, const FoundPictures& found, const std::string& prefix, DocumentPictures* out) {
    for (const std::string& problem : found.problems) out->problems.push_back(prefix + problem);
    for (const PictureSpan& span : found.pictures) {
        DocumentPicture picture;
        picture.number = (int)out->pictures.size() + 1;
        picture.where = prefix + span.where;
        picture.problem = span.problem;
        if (picture.problem.empty()) {
            const uint8_t* at = bytes + span.offset;
            const WpgHeader header = ReadWpgHeader(at, span.size);
            uint64_t end = 0;
            if (header.signature != WPG_SIGNATURE_WPG || !header.complete) {
                picture.problem = "its bytes are no WPG picture";
            } else {
                picture.bytes.assign(at, at + span.size);
                picture.version = header.version;
                WpgWalk walk;
                picture.bitmap = WalkWpgBytes(at, span.size, &walk) == WPG_STEP_BITMAP;
                if (!FindWpgEnd(at, span.size, &end)) picture.warning = "its records are cut short or damaged";
            }
        }
        out->pictures.push_back(std::move(picture));
    }
}

// One stream of a compound file: a WordPerfect document in it is read as one, any other
// stream is searched for whole WPG files.
void TakeStream(const std::string& path, const uint8_t* bytes, size_t size, void* context) {
    DocumentPictures* out = (DocumentPictures*)context;
    FoundPictures found;
    if (!FindWpDocumentPictures(bytes, size, &found)) FindStreamPictures(bytes, size, &found);
    Take(bytes, found, "stream " + path + ", ", out);
}


}  // namespace

DocumentKind KindOfDocument(const uint8_t* bytes, size_t size) {
    if (ReadWpgHeader(bytes, size).signature == WPG_SIGNATURE_OLE) return DOCUMENT_OLE;
    if (IsWpHeader(bytes, size) && bytes[WP_FILE_TYPE_AT] != WP_FILE_TYPE_GRAPHICS) return DOCUMENT_WORDPERFECT;
    return DOCUMENT_NONE;
}

DocumentPictures ReadDocumentPictures(const uint8_t* bytes, size_t size) {
    DocumentPictures out;
    switch (KindOfDocument(bytes, size)) {
        case DOCUMENT_NONE: break;
        case DOCUMENT_OLE: ForEachOleStream(bytes, size, TakeStream, &out, &out.problems); break;
        case DOCUMENT_WORDPERFECT: {
            FoundPictures found;
            // A presentation or another WordPerfect file holds its pictures whole in its bytes.
            if (!FindWpDocumentPictures(bytes, size, &found)) FindStreamPictures(bytes, size, &found);
            Take(bytes, found, "", &out);
            break;
        }
    }
    return out;
}

std::string PictureLine(const DocumentPicture& picture, const std::string& what) {
    return "picture " + std::to_string(picture.number) + " (" + picture.where + "): " + what;
}
