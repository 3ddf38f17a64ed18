// A level whose name does not fit a GL marker: freedoom2's MAP01 under the
// marker LONGMAP1.  glbsp then writes the marker GL_LEVEL with a LEVEL= line,
// zdbsp a marker of the name cut to eight characters, GL_LONGM.  Either way
// the index must give the level its own GL lumps: the GL tree found is the
// one the same builder made for MAP01.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"

namespace varnek::corpus {
namespace {

using tree::LoadedTree;
using tree::TreeFormat;
using tree::TreeKind;

struct LongNameCase {
  const char* command;
  const char* marker;  // the GL marker the builder writes
};

void PrintTo(const LongNameCase& longName, std::ostream* out) {
  *out << longName.command << ", " << longName.marker;
}

class LongName : public ::testing::TestWithParam<LongNameCase> {};

TEST_P(LongName, FindsTheLevelsOwnGlTree) {
  VARNEK_REQUIRE_CORPUS();
  const LongNameCase& param = GetParam();
  const tree::LevelRef* level = corpusLevel("longmap1", param.command, "LONGMAP1");
  ASSERT_NE(level, nullptr);
  const tree::LumpRef& marker = level->lump(tree::LumpRole::GlMarker);
  ASSERT_TRUE(marker.present());
  EXPECT_EQ(std::string(marker.entry->name, strnlen(marker.entry->name, 8)), param.marker);

  const TreeRef longRef{"longmap1", param.command, TreeKind::Gl, TreeFormat::GlV2};
  const LoadedTree found = corpusTree(longRef, "LONGMAP1");  // a copy: the next call moves on
  ASSERT_EQ(checkSound(found, longRef, "LONGMAP1"), "");
  const TreeRef shortRef{"freedoom2", param.command, TreeKind::Gl, TreeFormat::GlV2};
  const LoadedTree& original = corpusTree(shortRef, "MAP01");
  ASSERT_EQ(checkSound(original, shortRef, "MAP01"), "");
  EXPECT_EQ(treeDifferences(found.tree, original.tree), 0u);
}

INSTANTIATE_TEST_SUITE_P(Longmap1, LongName,
                         ::testing::Values(LongNameCase{"glbsp", "GL_LEVEL"},
                                           LongNameCase{"zdbsp -g", "GL_LONGM"}),
                         [](const auto& info) {
                           return std::string(info.param.command).substr(0, 5);
                         });

}  // namespace
}  // namespace varnek::corpus
