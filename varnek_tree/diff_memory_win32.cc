#include "varnek_tree/diff_memory.h"

namespace varnek::cli {

// The Windows heap keeps freed blocks for the process and decommits on its
// own terms, with no knob of this kind: nothing to ask.
void keepFreedMemory() {}

}  // namespace varnek::cli
