/*
 * Selects the POSIX syntax, under which runComparison skips no options.
 */
#include "driver/native.h"

namespace varnek {

PathSyntax nativePathSyntax() { return PathSyntax::Posix; }

}  // namespace varnek
