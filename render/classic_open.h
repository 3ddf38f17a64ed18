// varnek's texts for opening a file specification (wad/file_spec.h), in the
// order of its steps: why a file was not opened (standard error), each merge
// (the console) and each refusal (standard error).
#ifndef VARNEK_RENDER_CLASSIC_OPEN_H
#define VARNEK_RENDER_CLASSIC_OPEN_H

#include <cstddef>
#include <vector>

#include "render/output.h"
#include "wad/file_spec.h"

namespace varnek {

/// Writes the texts of `steps` for a stack that ended with `wadCount` WADs:
/// a merged stack ends its console lines with an empty one, and a refusal
/// ends standard error's with an empty one.
void renderClassicOpen(const std::vector<SpecStep>& steps, size_t wadCount, Output& output);

}  // namespace varnek

#endif
