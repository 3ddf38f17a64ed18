#include "common/memory.h"

namespace varnek {

// Windows backs memory with large pages only for a process holding the
// lock-pages privilege, and only memory allocated for them: ordinary pages
// it is.
void adviseHugePages(void* data, size_t bytes) {
  (void)data;
  (void)bytes;
}

// Committed memory on Windows gets its pages as they are first written:
// there is no call that backs them all at once, and nothing is lost.
void prefaultPages(void* data, size_t bytes) {
  (void)data;
  (void)bytes;
}

// The Windows heap keeps freed blocks for the process and decommits on its
// own terms, with no knob of this kind: nothing to ask.
void keepFreedMemory() {}

}  // namespace varnek
