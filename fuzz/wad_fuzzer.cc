// Arbitrary bytes as a WAD: the whole run of the tool over a stack of two
// copies of the input against the input alone, with every level of the
// stack selected, loaded, checked, normalized and compared; then
// the input as a patch over a small Heretic main WAD, which is where a patch
// without markers of its own is recognised by its flats.  All output is
// dropped.  Both stacks are also merged the plain way
// (testing/literal_merge.h): a merged directory that differs stops the run.
//
// WadFile opens paths, so each input is written once to a memory file
// (fuzz/input_file.h).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

#include "render/output.h"
#include "fuzz/input_file.h"
#include "driver/run.h"
#include "testing/literal_merge.h"
#include "testing/wad_builder.h"
#include "wad/file_spec.h"
#include "wad/wad_stack.h"

namespace {

std::string inputPath;
std::string basePath;

void noConsole() {}
bool noKey() { return false; }
int noRead() { return 0; }

// A Heretic main WAD: its marker, the flats its sectors name, one level.
void writeBase() {
  using namespace varnek::testing;
  WadBuilder wad("IWAD");
  wad.lump("M_HTIC").lump("FLOOR0_1").lump("CEIL1_1");
  TestLevel::withNodes({makeNode(0, 0, 0, 1, leaf(0), leaf(1)),
                        makeNode(0, 64, 1, 0, 0, leaf(2))})
      .addTo(wad, "E1M1");
  if (!wad.writeTo(basePath)) std::abort();
}

void run(std::string first, std::string second) {
  using namespace varnek;
  char* argv[] = {const_cast<char*>("varnek"), first.data(), second.data(), nullptr};
  ConsoleOutput quiet(Sink{}, Sink{}, Sink{}, StatusHooks{});
  ConsoleControl console{noConsole, noConsole, noKey, noRead};
  runComparison(3, argv, quiet, console, PathSyntax::Posix);
}

// The stack of `paths` against the literal merge of the same WADs.
void checkMerge(std::initializer_list<const std::string*> paths) {
  using namespace varnek;
  WadStack stack;
  testing::LiteralStack literal;
  size_t entries = 0;
  for (const std::string* path : paths) {
    auto wad = std::make_unique<WadFile>(*path);
    if (wad->status != OpenStatus::Ok) return;
    entries += wad->directory.size();
    // The literal merge is quadratic.
    if (entries > 512) return;
    WadFile* added = wad.get();
    if (!stack.add(wad)) continue;
    literal.add(added, stack.wadCount() > 1);
  }
  if (!testing::sameMergedDirectory(stack, literal)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnek::fuzz::makeInputFile("varnek-fuzz");
  inputPath = varnek::fuzz::inputFilePath();
  basePath = varnek::fuzz::keepInFolder("base.wad");
  writeBase();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  varnek::fuzz::setInputFile(data, size);

  // A group whose first stack yields no level ends the run, so each group
  // is a run of its own.
  const std::string stacked = inputPath + "+" + inputPath;
  run(stacked, inputPath);
  run(basePath + "+" + inputPath, inputPath);
  checkMerge({&inputPath, &inputPath, &inputPath});
  checkMerge({&basePath, &inputPath});
  return 0;
}
