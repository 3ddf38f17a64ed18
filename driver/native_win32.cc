/*
 * Selects the Windows syntax, under which runComparison skips leading '/' arguments.
 */
#include "driver/native.h"

namespace varnek {

PathSyntax nativePathSyntax() { return PathSyntax::Windows; }

}  // namespace varnek
