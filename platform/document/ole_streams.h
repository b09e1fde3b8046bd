// The streams of an OLE compound file held in memory, read through libgsf: every stream of
// every storage, depth first in the order libgsf lists them, with its path ("SlideShow/Main").
// libgsf is Debian's maintained reader of the format (docs/wpg.md says why it was chosen).
#ifndef WPG_PLATFORM_DOCUMENT_OLE_STREAMS_H
#define WPG_PLATFORM_DOCUMENT_OLE_STREAMS_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

// Calls visit(path, bytes, size, context) for each stream that reads whole; every stream that
// does not, and a file libgsf cannot open, is one line in problems. A stream is never larger
// than the file that holds it, and all of them together read at most twice its size.
void ForEachOleStream(const uint8_t* bytes, size_t size,
                      void (*visit)(const std::string& path, const uint8_t* bytes, size_t size, void* context),
                      void* context, std::vector<std::string>* problems);

#endif
