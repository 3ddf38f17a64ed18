// Lump and level names.
//
// A lump name is eight bytes, NUL-padded when shorter and not terminated when
// it is eight characters long.  Both tests below also take ordinary
// NUL-terminated strings, and never read past the eighth character.
#ifndef VARNEK_WAD_NAMES_H
#define VARNEK_WAD_NAMES_H

#include <cstdint>
#include <cstring>

namespace varnek {

/// The one equality test for names: equal first characters, then equal up to
/// a shared NUL or over all eight characters.  Case-sensitive.
bool sameLumpName(const char* a, const char* b);

/// True for MAP01..MAP99 and E1M1..E4M9 (upper case only).  `name` may be null.
bool isLevelName(const char* name);

/// A name reduced to the bytes that sameLumpName looks at: the first eight,
/// with everything after the first NUL cleared.  Two names have the same key
/// exactly when sameLumpName holds for them, so the key can index lookups
/// that must return the same entry as a first-match scan.
uint64_t lumpNameKey(const char* name);

}  // namespace varnek

#endif
