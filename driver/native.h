// What differs between the platforms apart from the console.
#ifndef VARNEK_DRIVER_NATIVE_H
#define VARNEK_DRIVER_NATIVE_H

#include "wad/file_spec.h"

namespace varnek {

/// How file names are written where the tool runs.
PathSyntax nativePathSyntax();

}  // namespace varnek

#endif
