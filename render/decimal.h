// The exact decimal form of 16.16 values, as the renderers name it: the
// form is the tree layer's (tree/fixed_decimal.h), whose findings use it too.
#ifndef VARNEK_RENDER_DECIMAL_H
#define VARNEK_RENDER_DECIMAL_H

#include "tree/fixed_decimal.h"

namespace varnek::render {

using tree::appendFixedDecimal;
using tree::fixedDecimal;
using tree::kFixedDecimalMax;
using tree::writeFixedDecimal;

}  // namespace varnek::render

#endif
