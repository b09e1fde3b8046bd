// A raster image as the next page of a document of several inputs (wpg decode A B -o x.pdf).
#ifndef WPG_HOSTS_WPG_IMAGE_DOCUMENT_PAGE_OUTPUT_H
#define WPG_HOSTS_WPG_IMAGE_DOCUMENT_PAGE_OUTPUT_H

#include <memory>

#include "hosts/wpg/image/image_output.h"
#include "platform/drawing/cairo_document.h"

// Its End adds the image's page to document, which the caller started and finishes; the writer
// Start gets is left alone.
std::unique_ptr<ImageOutput> MakeDocumentPageOutput(CairoDocument* document);

#endif
