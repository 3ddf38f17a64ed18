/*
 * Draws one random 64-bit secret per process, on first use, for every table.
 */
#include "wad/name_table.h"

#include <random>

namespace varnek {

uint64_t NameTable::processSecret() {
  static const uint64_t secret = [] {
    std::random_device device;
    return (uint64_t{device()} << 32) ^ device();
  }();
  return secret;
}

}  // namespace varnek
