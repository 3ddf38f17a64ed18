#include "wad/stack_arena.h"

namespace varnek {

// Committed memory on Windows gets its pages as they are first written:
// there is no call that backs them all at once, and nothing is lost.
void prefaultPages(void* data, size_t bytes) {
  (void)data;
  (void)bytes;
}

}  // namespace varnek
