#include "tree/integrity.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnek::tree {
namespace {

// The square (0,0)-(64,64) split at x = 32 by one node: two subsectors,
// each a closed loop of four segs, the two minisegs on the split partners.
Tree splitSquare() {
  Tree tree;
  tree.format = TreeFormat::Xgln;
  for (auto [x, y] : {std::pair{0, 0}, {32, 0}, {64, 0}, {64, 64}, {32, 64}, {0, 64}}) {
    tree.vertices.push_back({fixedFromInt(x), fixedFromInt(y)});
  }
  tree.ownVertexCount = 6;
  tree.segs = {
      {1, 2, 0, 0, kNoPartner}, {2, 3, 1, 0, kNoPartner}, {3, 4, 2, 0, kNoPartner},
      {4, 1, kNoLineDef, 0, 6}, {5, 0, 3, 0, kNoPartner}, {0, 1, 0, 0, kNoPartner},
      {1, 4, kNoLineDef, 0, 3}, {4, 5, 2, 0, kNoPartner},
  };
  tree.subsectors = {{0, 4}, {4, 4}};
  TreeNode node;
  node.x = fixedFromInt(32);
  node.dx = 0;
  node.dy = fixedFromInt(64);
  node.child[0] = {0, true};
  node.child[1] = {1, true};
  tree.nodes = {node};
  return tree;
}

std::vector<std::string> check(const Tree& tree, uint32_t lineCount, bool glTree) {
  Findings findings;
  checkIntegrity(tree, lineCount, glTree, &findings);
  std::vector<std::string> lines;
  for (const Finding& f : findings) {
    lines.push_back((f.severity == Severity::Error ? "E " : "W ") + f.message);
  }
  return lines;
}

struct Case {
  const char* what;
  std::function<void(Tree&)> change;
  bool glTree;
  std::vector<std::string> findings;
};

TEST(Integrity, FindsEveryKindOfFault) {
  const Case cases[] = {
      {"a sound GL tree", [](Tree&) {}, true, {}},
      {"minisegs in a normal tree", [](Tree&) {}, false,
       {"E seg 3 has no linedef (a miniseg), which only GL trees have",
        "E seg 6 has no linedef (a miniseg), which only GL trees have"}},
      {"a subsector child out of range", [](Tree& t) { t.nodes[0].child[1] = {700, true}; }, true,
       {"E node 0: child 1 is subsector 700, but there are 2 subsectors",
        "E subsector 1 is never reached from the root"}},
      {"a node child out of range", [](Tree& t) { t.nodes[0].child[0] = {1, false}; }, true,
       {"E node 0: child 0 is node 1, but there are 1 nodes",
        "E subsector 0 is never reached from the root"}},
      {"a cycle",
       [](Tree& t) {
         TreeNode root = t.nodes[0];
         t.nodes[0].child[1] = {1, false};  // node 0 leads back to the root, node 1
         root.child[0] = {0, false};
         t.nodes.push_back(root);
       },
       true, {"E node 1 is reached twice from the root (a cycle or a shared subtree)"}},
      {"a shared subsector", [](Tree& t) { t.nodes[0].child[1] = {0, true}; }, true,
       {"E subsector 0 is reached twice from the root", "E subsector 1 is never reached from the root"}},
      {"a node never reached", [](Tree& t) { t.nodes.insert(t.nodes.begin(), t.nodes[0]); }, true,
       {"E node 0 is never reached from the root"}},
      {"no nodes over two subsectors", [](Tree& t) { t.nodes.clear(); }, true,
       {"E the tree has no nodes and 2 subsectors; a tree without nodes is one subsector"}},
      {"no nodes over one subsector",
       [](Tree& t) {
         t.nodes.clear();
         t.subsectors = {{0, 3}};
         t.segs = {{0, 2, 0, 0, kNoPartner}, {2, 3, 1, 0, kNoPartner}, {3, 0, 2, 0, kNoPartner}};
       },
       true, {}},
      {"a partition without direction", [](Tree& t) { t.nodes[0].dy = 0; }, true,
       {"E node 0: the partition has no direction (dx = dy = 0)"}},
      {"subsectors without their segs",
       [](Tree& t) {
         t.subsectors[0].segCount = 0;
         t.subsectors[1].segCount = 5;
       },
       true, {"E subsector 0 has no segs", "E subsector 1: segs 4..8, but there are 8 segs"}},
      {"vertices and linedefs out of range",
       [](Tree& t) {
         t.segs[7].v2 = 6;
         t.segs[0].lineDef = 4;
       },
       true,
       {"E seg 0: linedef 4, but there are 4 lines", "E seg 7: v2 is vertex 6, but there are 6 vertices"}},
      {"partners out of range and not mirrored",
       [](Tree& t) {
         t.segs[0].partner = 5;
         t.segs[1].partner = 8;
       },
       true,
       {"W seg 0 runs (32, 0) to (64, 0), but its partner 5 runs (0, 0) to (32, 0)",
        "E seg 1: partner is seg 8, but there are 8 segs"}},
      {"an open chain, by 1/65536",
       [](Tree& t) {
         t.vertices.push_back({fixedFromInt(64), fixedFromInt(64) + 1});
         t.segs[1].v2 = 6;
       },
       true,
       {"W subsector 0: its segs do not close: seg 1 ends at (64, 64.0000152587890625), seg 2 "
        "starts at (64, 64)"}},
      {"an open chain in a normal tree is no finding",
       [](Tree& t) {
         t.segs[1].v1 = 3;
         t.segs[3].lineDef = 0;
         t.segs[6].lineDef = 0;
       },
       false, {}},
  };
  for (const Case& c : cases) {
    Tree tree = splitSquare();
    c.change(tree);
    EXPECT_EQ(check(tree, 4, c.glTree), c.findings) << c.what;
  }
}

TEST(Integrity, ClosedChainsMatchPositionsNotNumbers) {
  Tree tree = splitSquare();
  // Seg 1 starts at a second vertex on seg 0's end.
  tree.vertices.push_back(tree.vertices[2]);
  tree.segs[1].v1 = 6;
  EXPECT_EQ(check(tree, 4, true), std::vector<std::string>{});
}

TEST(Integrity, CapsEachKindOfFinding) {
  Tree tree = splitSquare();
  for (int i = 0; i < 100; ++i) tree.segs.push_back({99, 0, 0, 0, kNoPartner});
  tree.subsectors[1].segCount = 104;
  const std::vector<std::string> found = check(tree, 4, true);
  ASSERT_EQ(found.size(), 21u);
  EXPECT_EQ(found[0], "E seg 8: v1 is vertex 99, but there are 6 vertices");
  EXPECT_EQ(found[19], "E seg 27: v1 is vertex 99, but there are 6 vertices");
  EXPECT_EQ(found[20], "E ... and 80 more seg vertices out of range");
}

TEST(Integrity, TakesNodesInAnyOrder) {
  // The root (node 2) leads to node 0, node 0 to node 1: a sound tree,
  // though not numbered children first as builders number theirs.
  Tree tree = splitSquare();
  tree.subsectors = {{0, 4}, {4, 4}, {0, 4}, {4, 4}};
  const TreeNode node = tree.nodes[0];
  tree.nodes = {node, node, node};
  tree.nodes[2].child[0] = {0, false};
  tree.nodes[2].child[1] = {0, true};
  tree.nodes[0].child[0] = {1, false};
  tree.nodes[0].child[1] = {1, true};
  tree.nodes[1].child[0] = {2, true};
  tree.nodes[1].child[1] = {3, true};
  EXPECT_EQ(check(tree, 4, true), std::vector<std::string>{});
  // Node 1 named twice, node 0 never: the child count of a sound tree.
  tree.nodes[2].child[0] = {1, false};
  EXPECT_EQ(check(tree, 4, true), (std::vector<std::string>{"E node 0 is never reached from the root",
                                                             "E subsector 1 is never reached from the root"}));
  // Nodes 0 and 1 name each other, apart from the root: every node but the
  // root is named once and the counts are those of a sound tree, so only
  // a walk from the root tells.
  tree.nodes[2].child[0] = {0, true};
  tree.nodes[2].child[1] = {1, true};
  tree.nodes[0].child[0] = {1, false};
  tree.nodes[0].child[1] = {2, true};
  tree.nodes[1].child[0] = {0, false};
  tree.nodes[1].child[1] = {3, true};
  EXPECT_EQ(check(tree, 4, true), (std::vector<std::string>{"E node 0 is never reached from the root",
                                                             "E node 1 is never reached from the root",
                                                             "E subsector 2 is never reached from the root",
                                                             "E subsector 3 is never reached from the root"}));
}

TEST(Integrity, TellsEachSegFieldAtEachPlace) {
  // Eleven segs in one subsector: two blocks of four for the vector test
  // of the segs and three after them.  Each field of each seg in turn is set
  // at and around its bounds (and at the edges of the signed range).
  for (const bool glTree : {false, true}) {
    Tree tree;
    // Three vertices at one place, so that a GL tree's segs always close.
    tree.vertices = {{0, 0}, {0, 0}, {0, 0}};
    tree.segs.assign(11, TreeSeg{0, 1, 0, 1, kNoPartner});
    tree.subsectors = {{0, 11}};
    const uint32_t lines = 5;
    ASSERT_EQ(check(tree, lines, false), std::vector<std::string>{});
    for (uint32_t i = 0; i < 11; ++i) {
      const std::string seg = "E seg " + std::to_string(i);
      struct Fault {
        std::function<void(TreeSeg&)> change;
        std::string finding;  // empty: none
      };
      const Fault faults[] = {
          {[](TreeSeg& s) { s.v1 = 2; }, ""},
          {[](TreeSeg& s) { s.v1 = 3; }, seg + ": v1 is vertex 3, but there are 3 vertices"},
          {[](TreeSeg& s) { s.v2 = 0x7FFFFFFF; }, seg + ": v2 is vertex 2147483647, but there are 3 vertices"},
          {[](TreeSeg& s) { s.v2 = 0x80000000; }, seg + ": v2 is vertex 2147483648, but there are 3 vertices"},
          {[](TreeSeg& s) { s.lineDef = lines - 1; }, ""},
          {[](TreeSeg& s) { s.lineDef = lines; }, seg + ": linedef 5, but there are 5 lines"},
          {[](TreeSeg& s) { s.lineDef = 0x80000000; }, seg + ": linedef 2147483648, but there are 5 lines"},
          {[](TreeSeg& s) { s.lineDef = kNoLineDef; },
           glTree ? "" : seg + " has no linedef (a miniseg), which only GL trees have"},
          {[](TreeSeg& s) { s.side = 0; }, ""},
          {[](TreeSeg& s) { s.partner = 11; }, seg + ": partner is seg 11, but there are 11 segs"},
          {[](TreeSeg& s) { s.partner = 0xFFFFFFFE; }, seg + ": partner is seg 4294967294, but there are 11 segs"},
      };
      for (const Fault& fault : faults) {
        Tree changed = tree;
        fault.change(changed.segs[i]);
        std::vector<std::string> found = check(changed, lines, glTree);
        if (fault.finding.empty()) {
          EXPECT_EQ(found, std::vector<std::string>{}) << "seg " << i;
        } else {
          EXPECT_EQ(found, std::vector<std::string>{fault.finding}) << "seg " << i;
        }
      }
    }
    // No lines at all: every seg's linedef is out of range (in a GL tree,
    // every seg but a miniseg's).
    Tree minisegs = tree;
    for (TreeSeg& s : minisegs.segs) s.lineDef = kNoLineDef;
    EXPECT_EQ(check(minisegs, 0, glTree).size(), glTree ? 0u : 11u);
    EXPECT_EQ(check(tree, 0, glTree).size(), 11u);
  }
}

TEST(Integrity, WalksDeepTreesWithoutRecursion) {
  // A chain 200,000 nodes deep: each node's right child is the next node.
  Tree tree;
  tree.vertices = {{0, 0}, {fixedFromInt(1), 0}};
  tree.segs = {{0, 1, 0, 0, kNoPartner}};
  const uint32_t depth = 200000;
  tree.subsectors.assign(depth + 1, TreeSubsector{0, 1});
  tree.nodes.resize(depth);
  for (uint32_t i = 0; i < depth; ++i) {
    tree.nodes[i].dx = fixedFromInt(1);
    tree.nodes[i].child[0] = i == 0 ? Child{depth, true} : Child{i - 1, false};
    tree.nodes[i].child[1] = {i, true};
  }
  EXPECT_EQ(check(tree, 1, false), std::vector<std::string>{});
}

}  // namespace
}  // namespace varnek::tree
