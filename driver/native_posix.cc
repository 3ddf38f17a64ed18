#include "driver/exit_status.h"
#include "driver/native.h"

namespace varnek {

PathSyntax nativePathSyntax() { return PathSyntax::Posix; }

int processExitStatus(int32_t total) { return eightBitExitStatus(total); }

}  // namespace varnek
