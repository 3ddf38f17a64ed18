// What varnek-tree asks of the system it runs on, behind one small file:
// whether a stream is a terminal, and how file names are written.
#ifndef VARNEK_VARNEK_TREE_PLATFORM_H
#define VARNEK_VARNEK_TREE_PLATFORM_H

#include <cstdio>

#include "wad/file_spec.h"

namespace varnek::cli {

bool isTerminal(std::FILE* stream);

PathSyntax nativeSyntax();

}  // namespace varnek::cli

#endif
