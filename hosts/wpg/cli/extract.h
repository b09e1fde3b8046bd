// Documents on wpg's command line: wpg extract writes the WPG pictures a document holds
// (platform/document/document_pictures.h) as DIR/DOCNAME-N.wpg, byte for byte as stored; wpg info
// lists them and wpg decode converts each, named as extract names them.
#ifndef WPG_HOSTS_WPG_CLI_EXTRACT_H
#define WPG_HOSTS_WPG_CLI_EXTRACT_H

#include <string>
#include <vector>

#include "hosts/wpg/cli/batch.h"

// A document rather than a WPG file: an OLE compound file or a WordPerfect file of another type.
bool IsDocumentFile(const std::string& path);

// "slides-3.wpg" of "docs/slides.shw" and 3.
std::string PictureName(const std::string& document, int number);

int RunExtract(const BatchOptions& options);
int RunDocumentInfo(const std::vector<std::string>& documents, bool json);
int RunDocumentDecode(const BatchOptions& options, const std::string& format);

#endif
