// varnek's texts for a level's load and validation (tree/classic_validation.h), on
// standard error: "Argh!!!" when the line layout could not be told, and one
// line per fault, in the order they were found.
#ifndef VARNEK_RENDER_CLASSIC_VALIDATION_H
#define VARNEK_RENDER_CLASSIC_VALIDATION_H

#include "render/output.h"
#include "tree/classic_validation.h"

namespace varnek {

/// Writes what loading `level` leaves to tell: "Argh!!!\n" when its line
/// layout was a guess.
void renderClassicLoad(const Level& level, Output& output);

/// Writes the line of one fault.
void renderClassicFault(const LevelFault& fault, Output& output);

/// A sink that writes each fault to `output`, which must outlive it.
LevelFaultSink classicFaultSink(Output& output);

/// Validates `level` and writes its faults; true when there was none.
bool classicValid(const Level& level, Output& output);

}  // namespace varnek

#endif
