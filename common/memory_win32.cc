#include "common/memory.h"

namespace varnek {

// Windows backs memory with large pages only for a process holding the
// lock-pages privilege, and only memory allocated for them: ordinary pages
// it is.
void adviseHugePages(void* data, size_t bytes) {
  (void)data;
  (void)bytes;
}

}  // namespace varnek
