// The WebAssembly build draws no PDF or PostScript (cairo is not in it): the format table's
// document entries make no output there, and the package never asks for them.
#include <memory>

#include "hosts/wpg/image/image_output.h"

std::unique_ptr<ImageOutput> MakePdfImageOutput() { return nullptr; }
std::unique_ptr<ImageOutput> MakePsImageOutput() { return nullptr; }
std::unique_ptr<ImageOutput> MakeEpsImageOutput() { return nullptr; }
