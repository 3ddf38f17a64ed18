// UDMF levels built by zdbsp: Freedoom levels converted to TEXTMAP, as they
// are and with every vertex moved by (0.5, 0.25).  The plain conversion's
// tree (XGLN in ZNODES, ZGLN with -z) is the GL tree zdbsp builds from the
// binary level; the moved one is stored as XGL3/ZGL3, whose partitions are
// 16.16, and is the plain tree moved by the same amount.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/corpus/require_corpus.h"
#include "tests/corpus/tree_corpus.h"

namespace varnek::corpus {
namespace {

using tree::Fixed;
using tree::LoadedTree;
using tree::TreeFormat;
using tree::TreeKind;

constexpr Fixed kShiftX = 0x8000;  // 0.5
constexpr Fixed kShiftY = 0x4000;  // 0.25

struct UdmfCase {
  const char* iwad;
  const char* level;
  const char* command;  // "zdbsp" or "zdbsp -z"
  TreeFormat plain, shifted;
};

void PrintTo(const UdmfCase& udmf, std::ostream* out) {
  *out << udmf.iwad << " " << udmf.level << ", " << udmf.command;
}

class UdmfLevel : public ::testing::TestWithParam<UdmfCase> {
 protected:
  void SetUp() override {
    VARNEK_REQUIRE_CORPUS();
    const UdmfCase& param = GetParam();
    const std::string name = std::string(param.iwad) + "-" + param.level;
    plainRef = {"udmf-" + name, param.command, TreeKind::Gl, param.plain};
    shiftedRef = {"udmf-shifted-" + name, param.command, TreeKind::Gl, param.shifted};
    for (const TreeRef* ref : {&plainRef, &shiftedRef}) {
      const tree::LevelRef* level = corpusLevel(ref->source, ref->command, param.level);
      ASSERT_NE(level, nullptr) << ref->source;
      ASSERT_TRUE(level->udmf) << ref->source;
    }
    plain = corpusTree(plainRef, param.level);
    ASSERT_EQ(checkSound(plain, plainRef, param.level), "");
    shifted = corpusTree(shiftedRef, param.level);
    ASSERT_EQ(checkSound(shifted, shiftedRef, param.level), "");
  }

  TreeRef plainRef, shiftedRef;
  LoadedTree plain, shifted;
};

TEST_P(UdmfLevel, HasTheGlTreeOfTheBinaryLevel) {
  const TreeRef binaryRef{GetParam().iwad, "zdbsp -x", TreeKind::Gl, TreeFormat::GlV2};
  const LoadedTree& binary = corpusTree(binaryRef, GetParam().level);
  ASSERT_EQ(checkSound(binary, binaryRef, GetParam().level), "");
  EXPECT_EQ(treeDifferences(plain.tree, binary.tree), 0u);
}

TEST_P(UdmfLevel, MovedHasFractionalPartitionsOfTheMovedTree) {
  ASSERT_FALSE(shifted.tree.nodes.empty());
  // Every partition runs through a vertex of the level, so every one is
  // off the integer grid by the shift, and its direction stays whole.
  for (size_t i = 0; i < shifted.tree.nodes.size(); ++i) {
    const tree::TreeNode& node = shifted.tree.nodes[i];
    ASSERT_EQ(node.x & 0xFFFF, kShiftX) << "node " << i;
    ASSERT_EQ(node.y & 0xFFFF, kShiftY) << "node " << i;
    ASSERT_EQ(node.dx & 0xFFFF, 0) << "node " << i;
    ASSERT_EQ(node.dy & 0xFFFF, 0) << "node " << i;
  }
  // Moved back, the tree is the plain level's: the reader took every
  // fractional bit where it stands.
  tree::Tree movedBack = shifted.tree;
  for (tree::TreeNode& node : movedBack.nodes) {
    node.x -= kShiftX;
    node.y -= kShiftY;
  }
  EXPECT_EQ(treeDifferences(movedBack, plain.tree), 0u);
  EXPECT_NE(treeDifferences(shifted.tree, plain.tree), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Freedoom, UdmfLevel,
    ::testing::Values(UdmfCase{"freedoom2", "MAP01", "zdbsp", TreeFormat::Xgln, TreeFormat::Xgl3},
                      UdmfCase{"freedoom2", "MAP01", "zdbsp -z", TreeFormat::Zgln, TreeFormat::Zgl3},
                      UdmfCase{"freedoom2", "MAP07", "zdbsp", TreeFormat::Xgln, TreeFormat::Xgl3},
                      UdmfCase{"freedoom2", "MAP07", "zdbsp -z", TreeFormat::Zgln, TreeFormat::Zgl3},
                      UdmfCase{"freedoom1", "E1M1", "zdbsp", TreeFormat::Xgln, TreeFormat::Xgl3},
                      UdmfCase{"freedoom1", "E1M1", "zdbsp -z", TreeFormat::Zgln,
                               TreeFormat::Zgl3}),
    [](const auto& info) {
      return std::string(info.param.iwad) + "_" + info.param.level +
             (std::string(info.param.command) == "zdbsp" ? "_zdbsp" : "_zdbsp_z");
    });

}  // namespace
}  // namespace varnek::corpus
