// The usage text, which more than one test compares output with.
#ifndef VARNEK_TESTING_EXPECTED_TEXTS_H
#define VARNEK_TESTING_EXPECTED_TEXTS_H

namespace varnek::testing {

inline constexpr const char kUsageText[] =
    "Usage: varnek {-options} filename1[.wad] filename2[.wad] [level{+level}]\n"
    "\n"
    "     -x+ turn on option   -x- turn off option  \xFB = default\n"
    "\n"
    "     level - ExMy for DOOM / Heretic\n"
    "             MAPxx for DOOM II / HEXEN\n";

}  // namespace varnek::testing

#endif
