/*
 * Renders one unopened-file step per case into a capture and compares the whole standard error
 * text for that status. The steps go in with a WAD count of 0, so no closing console line is due
 * and the console must stay empty. The output is synced before either stream is read.
 */
#include "render/classic_open.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testing/capture.h"

namespace varnek {
namespace {

using testing::CapturedOutput;

SpecStep unopened(OpenStatus status, const char* kind) {
  SpecStep step;
  step.fileName = "x.wad";
  step.status = status;
  // Copies four raw bytes, not a string, so the NULs in "AB\0\0" reach the step. %4.4s then stops
  // at the first NUL and pads on the left, hence '  AB'.
  std::memcpy(step.headerKind, kind, 4);
  return step;
}

TEST(RenderClassicOpen, TellsWhyAFileWasNotOpened) {
  struct Case {
    OpenStatus status;
    const char* kind;  // four bytes at least
    const char* err;
  };
  const Case cases[] = {
      {OpenStatus::NotAWad, "\0\0\0\0",
       "Invalid WAD header type '    ' (expected 'IWAD' or 'PWAD')\nx.wad is not a valid WAD file\n"},
      {OpenStatus::NotAWad, "iwad",
       "Invalid WAD header type 'iwad' (expected 'IWAD' or 'PWAD')\nx.wad is not a valid WAD file\n"},
      {OpenStatus::NotAWad, "AB\0\0",
       "Invalid WAD header type '  AB' (expected 'IWAD' or 'PWAD')\nx.wad is not a valid WAD file\n"},
      {OpenStatus::Missing, "IWAD", "The file x.wad does not exist\n"},
      {OpenStatus::NoReadAccess, "IWAD", "Can't open the file x.wad for read access\n"},
      {OpenStatus::NotARegularFile, "\0\0\0\0",
       "Invalid WAD header type '    ' (expected 'IWAD' or 'PWAD')\nx.wad is not a valid WAD file\n"},
      {OpenStatus::ReadFailed, "IWAD", "** Unexpected Error opening x.wad **\n"},
  };
  for (const Case& c : cases) {
    CapturedOutput captured;
    renderClassicOpen({unopened(c.status, c.kind)}, 0, captured.output);
    captured.sync();
    EXPECT_EQ(captured.err, c.err) << c.err;
    EXPECT_EQ(captured.console, "");
  }
}

}  // namespace
}  // namespace varnek
