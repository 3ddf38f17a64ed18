#include "driver/exit_status.h"
#include "driver/native.h"

namespace varnek {

PathSyntax nativePathSyntax() { return PathSyntax::Windows; }

// Windows keeps the whole 32-bit exit code.
int processExitStatus(int32_t total) { return total; }

}  // namespace varnek
