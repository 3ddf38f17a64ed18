#include "render/classic_open.h"

#include <cstring>

namespace varnek {

namespace {

void renderUnopened(const SpecStep& step, Output& output) {
  const char* name = step.fileName.c_str();
  switch (step.status) {
    case OpenStatus::NoReadAccess:
      output.print(Stream::Err, "Can't open the file %s for read access\n", name);
      break;
    // A folder, a FIFO or a device is refused without being opened.  This
    // command has always called one not a valid WAD, with the empty header
    // it read from it, and its words stay those; the header is empty here too.
    case OpenStatus::NotARegularFile:
    case OpenStatus::NotAWad: {
      char kind[5] = {};
      std::memcpy(kind, step.headerKind, 4);
      output.print(Stream::Err, "Invalid WAD header type '%4.4s' (expected '%4.4s' or '%4.4s')\n",
                   kind, "IWAD", "PWAD");
      output.print(Stream::Err, "%s is not a valid WAD file\n", name);
      break;
    }
    case OpenStatus::Missing:
      output.print(Stream::Err, "The file %s does not exist\n", name);
      break;
    default:
      output.print(Stream::Err, "** Unexpected Error opening %s **\n", name);
      break;
  }
}

// The refusal names the stack's game, not the refused WAD's.
void renderRefused(const SpecStep& step, Output& output) {
  const char* name = step.fileName.c_str();
  const char* game = "<Unknown>";
  switch (step.stackStyle) {
    case GameStyle::Unknown:
      output.print(Stream::Err, "ERROR: %s is not the same type.\n", name);
      return;
    case GameStyle::Doom:
      game = "DOOM";
      break;
    case GameStyle::Doom2:
      game = "DOOM2";
      break;
    case GameStyle::Heretic:
      game = "Heretic";
      break;
    case GameStyle::Hexen:
      game = "Hexen";
      break;
  }
  output.print(Stream::Err, "ERROR: %s is not a %s PWAD.\n", name, game);
}

}  // namespace

void renderClassicOpen(const std::vector<SpecStep>& steps, size_t wadCount, Output& output) {
  bool refused = false;
  for (const SpecStep& step : steps) {
    switch (step.kind) {
      case SpecStepKind::Unopened:
        renderUnopened(step, output);
        break;
      case SpecStepKind::Merging:
        output.print(Stream::Console, "Merging: %s with %s\r\n", step.fileName.c_str(),
                     step.mergedInto.c_str());
        break;
      case SpecStepKind::Refused:
        renderRefused(step, output);
        refused = true;
        break;
    }
  }
  if (wadCount > 1) output.write(Stream::Console, "\r\n", 2);
  if (refused) output.write(Stream::Err, "\n", 1);
}

}  // namespace varnek
