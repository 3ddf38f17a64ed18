// The one walk of two node trees in step from their roots, for every rule
// of what makes two partitions the same.  The rule is a small type, as
// std::sort takes its comparison (compare/tree_compare.cc has varnek's
// classic rule, compare/tree_diff.cc the exact one):
//
//   struct Rule {
//     using Node = ...;   // a node record with child[2]
//     using Ref = ...;    // a child reference
//     using Found = ...;  // what the walk keeps of a difference
//     using Step = ...;   // what the walk keeps of a step (PathStep or less)
//     static Step step(uint32_t parent, char letter);
//     static uint32_t parentOf(const Step& step);
//     static bool isLeaf(Ref ref);       // a subsector?
//     static uint32_t indexOf(Ref ref);  // the node's index, when not a leaf
//     static Ref nodeRef(uint32_t index);
//     static Ref childOf(const Node& node, int side);
//     // Whether the two nodes' partitions are one, and if so which child of
//     // each is the right side of the first node's canonical direction.
//     bool sameSides(const Node& node1, const Node& node2, int* right1, int* right2) const;
//     static Found found(WalkFinding kind, Ref a, Ref b, uint32_t step);
//     static uint32_t stepOf(const Found& found);
//   };
//
// Below a differing pair nothing more is compared, and two subsectors always
// match.  Each node of either tree is compared at most once: a node reached
// again is one difference where the walk came back, so the work and memory
// are bounded by the node counts whatever the references form.  An index
// past its node array is a difference and never followed.
//
// The walk goes breadth first, where the pairs to come are known well
// ahead, so that their nodes are fetched before they are needed (a
// depth-first walk waits for each node of a tree stored out of order in
// turn), and puts its differences in depth-first order, right before left,
// once it is done.  When a node is reached twice or an index is bad, the
// order decides what is found, and it walks again depth first.
// BM_Walk/32768/1 (another order) went from 620 to 390 us that way, and the
// nodes case's exact walk from about 110 to 85 us a level.
#ifndef VARNEK_COMPARE_TREE_WALK_H
#define VARNEK_COMPARE_TREE_WALK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "compare/depth_first_rank.h"

namespace varnek {

enum class WalkFinding : uint8_t {
  Partition,        // two nodes whose partitions differ
  NodeAgainstLeaf,  // a node in tree 1, a subsector in tree 2
  LeafAgainstNode,  // a subsector in tree 1, a node in tree 2
  ReachedTwice,     // a node of either tree already compared elsewhere
  BadIndex,         // a node index past the end of its tree's node array
};

/// One step of the walk: the pair reached from pair `parent` through its
/// letter ('R' or 'L').  The roots are step 0, with no parent and no letter;
/// the two steps below a pair come together, R (odd) then L (even).  Paths
/// are kept this way (8 bytes per pair) so that a tree tens of thousands of
/// levels deep never holds a path string per difference.
struct PathStep {
  uint32_t parent = 0;
  char letter = 0;
};

inline constexpr uint32_t kNoStep = 0xFFFFFFFFu;

/// What a walk leaves: its differences in depth-first order, the steps that
/// lead to them, and how many node pairs had their partitions compared.
template <class Found, class Step = PathStep>
struct WalkResult {
  std::vector<Found>* found;
  std::vector<Step>* steps;
  uint32_t pairsCompared = 0;
};

namespace walk_detail {

// A pair of two nodes, by index: all that the breadth-first walk queues.
struct NodePair {
  uint32_t a;
  uint32_t b;
  uint32_t step;
};

template <class Ref>
struct Pending {
  Ref a;
  Ref b;
  uint32_t step;
};

// The walk's working memory, kept per thread and per rule from one call to
// the next, so that a run of levels allocates only when a level outgrows
// the ones before: a run of the nodes case at scale 8, 44.8 against 42.9 ms.
template <class Ref>
struct Scratch {
  std::vector<uint8_t> seen1;  // bytes, not vector<bool>: one test and set per pair
  std::vector<uint8_t> seen2;
  std::vector<NodePair> queue;      // the breadth-first walk's pairs still to compare
  std::vector<Pending<Ref>> stack;  // the depth-first walk's left pairs still to compare
  std::vector<uint32_t> order;      // sortDepthFirst's sizes, right children and ranks
};

template <class Ref>
Scratch<Ref>& scratch() {
  thread_local Scratch<Ref> work;
  return work;
}

// Kept out of the walk's loop, which stays small for the common case of
// matching pairs; `found` grows with the differences only, one at most per
// step.  A call beats storing into room sized for the most: BM_Walk/32768/1
// 390 against 435 us.
template <class Rule>
[[gnu::noinline]] void keep(std::vector<typename Rule::Found>& found, WalkFinding kind,
                            typename Rule::Ref a, typename Rule::Ref b, uint32_t step) {
  found.push_back(Rule::found(kind, a, b, step));
}

// A node may straddle two cache lines.
template <class Node>
inline void prefetchNode(const Node* node) {
  const char* bytes = reinterpret_cast<const char*>(node);
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + sizeof(Node) - 1);
}

// The walk breadth first.  Only pairs of two nodes wait in the queue; a
// pair of subsectors is done when it is made, and a subsector against a
// node is a difference there and then.  When no node is reached twice and
// no index is bad, every node is compared at most once whatever the order,
// so both walks compare the same pairs and find the same differences;
// false, with the result to be discarded, when a pair shows otherwise.
template <class Rule>
bool walkBreadthFirst(const Rule& rule, const typename Rule::Node* nodes1, size_t count1,
                      const typename Rule::Node* nodes2, size_t count2, typename Rule::Ref a,
                      typename Rule::Ref b, WalkResult<typename Rule::Found, typename Rule::Step>* result) {
  using Ref = typename Rule::Ref;
  Scratch<Ref>& work = scratch<Ref>();
  std::vector<typename Rule::Found>& found = *result->found;
  found.clear();
  work.seen1.assign(count1, 0);
  work.seen2.assign(count2, 0);
  uint8_t* const seen1 = work.seen1.data();
  uint8_t* const seen2 = work.seen2.data();
  // Sized once for the most the walk can take, since each node is queued
  // at most once: no check of room per pair.  Vectors that held as much
  // for an earlier level are only cut or grown, not written.
  const size_t most = std::min(count1, count2) + 1;
  work.queue.resize(most);
  result->steps->resize(2 * most + 1);
  NodePair* const queue = work.queue.data();
  typename Rule::Step* const steps = result->steps->data();
  steps[0] = Rule::step(kNoStep, 0);
  size_t queued = 0;
  uint32_t stepCount = 1;

  // Takes the pair at `step`: false when it shows an order-bound fault.
  auto take = [&](Ref x, Ref y, uint32_t step) {
    const bool leaf1 = Rule::isLeaf(x), leaf2 = Rule::isLeaf(y);
    if (leaf1 | leaf2) {
      // Two subsectors always match.
      if (leaf1 != leaf2) {
        keep<Rule>(found, leaf1 ? WalkFinding::LeafAgainstNode : WalkFinding::NodeAgainstLeaf, x,
                   y, step);
      }
      return true;
    }
    const uint32_t i = Rule::indexOf(x), j = Rule::indexOf(y);
    if (i >= count1 || j >= count2 || (seen1[i] | seen2[j])) return false;
    seen1[i] = 1;
    seen2[j] = 1;
    queue[queued++] = NodePair{i, j, step};
    return true;
  };
  bool clean = take(a, b, 0);
  constexpr size_t kAhead = 8;
  size_t k = 0;
  for (; clean && k < queued; ++k) {
    if (k + kAhead < queued) {
      prefetchNode(&nodes1[queue[k + kAhead].a]);
      prefetchNode(&nodes2[queue[k + kAhead].b]);
    }
    const NodePair at = queue[k];
    const auto& node1 = nodes1[at.a];
    const auto& node2 = nodes2[at.b];
    int right1 = 0, right2 = 0;
    if (!rule.sameSides(node1, node2, &right1, &right2)) {
      keep<Rule>(found, WalkFinding::Partition, Rule::nodeRef(at.a), Rule::nodeRef(at.b), at.step);
      continue;
    }
    const uint32_t rightStep = stepCount;
    steps[rightStep] = Rule::step(at.step, 'R');
    steps[rightStep + 1] = Rule::step(at.step, 'L');
    stepCount += 2;
    clean = take(Rule::childOf(node1, right1), Rule::childOf(node2, right2), rightStep) &&
            take(Rule::childOf(node1, 1 - right1), Rule::childOf(node2, 1 - right2),
                 rightStep + 1);
  }
  result->steps->resize(stepCount);
  result->pairsCompared = static_cast<uint32_t>(k);
  return clean;
}

// Puts the differences of a breadth-first walk in depth-first order, right
// before left.
template <class Rule>
void sortDepthFirst(WalkResult<typename Rule::Found, typename Rule::Step>* result) {
  std::vector<typename Rule::Found>& found = *result->found;
  if (found.size() < 2) return;
  const typename Rule::Step* const steps = result->steps->data();
  const uint32_t* const rank =
      depthFirstRanks(result->steps->size(), [steps](size_t s) { return Rule::parentOf(steps[s]); },
                      &scratch<typename Rule::Ref>().order);
  std::sort(found.begin(), found.end(),
            [rank](const typename Rule::Found& x, const typename Rule::Found& y) {
              return rank[Rule::stepOf(x)] < rank[Rule::stepOf(y)];
            });
}

}  // namespace walk_detail

/// The walk in its defining order: depth first, right before left, each
/// difference kept as it is met.  It takes any references, however formed.
template <class Rule>
void walkTreesDepthFirst(const Rule& rule, const typename Rule::Node* nodes1, size_t count1,
                         const typename Rule::Node* nodes2, size_t count2, typename Rule::Ref a,
                         typename Rule::Ref b, WalkResult<typename Rule::Found, typename Rule::Step>* result) {
  using Ref = typename Rule::Ref;
  using walk_detail::keep;
  walk_detail::Scratch<Ref>& work = walk_detail::scratch<Ref>();
  std::vector<typename Rule::Found>& found = *result->found;
  std::vector<typename Rule::Step>& steps = *result->steps;
  found.clear();
  steps.clear();
  steps.push_back(Rule::step(kNoStep, 0));
  // One visited flag per node of each tree; a node already compared is
  // never compared again, which bounds the walk by the smaller node count.
  work.seen1.assign(count1, 0);
  work.seen2.assign(count2, 0);
  uint8_t* const seen1 = work.seen1.data();
  uint8_t* const seen2 = work.seen2.data();
  // The left pairs still to compare; the right pair is compared next
  // without a detour through this stack.
  std::vector<walk_detail::Pending<Ref>>& stack = work.stack;
  stack.clear();
  uint32_t pairs = 0;

  for (walk_detail::Pending<Ref> at{a, b, 0};;) {
    const bool leaf1 = Rule::isLeaf(at.a), leaf2 = Rule::isLeaf(at.b);
    if (!leaf1 && !leaf2) {
      const uint32_t i = Rule::indexOf(at.a), j = Rule::indexOf(at.b);
      if (i >= count1 || j >= count2) {
        keep<Rule>(found, WalkFinding::BadIndex, at.a, at.b, at.step);
      } else if (seen1[i] | seen2[j]) {
        keep<Rule>(found, WalkFinding::ReachedTwice, at.a, at.b, at.step);
      } else {
        seen1[i] = 1;
        seen2[j] = 1;
        const auto& node1 = nodes1[i];
        const auto& node2 = nodes2[j];
        ++pairs;
        int right1 = 0, right2 = 0;
        if (rule.sameSides(node1, node2, &right1, &right2)) {
          const uint32_t rightStep = static_cast<uint32_t>(steps.size());
          steps.push_back(Rule::step(at.step, 'R'));
          steps.push_back(Rule::step(at.step, 'L'));
          stack.push_back({Rule::childOf(node1, 1 - right1), Rule::childOf(node2, 1 - right2),
                           rightStep + 1});
          at = {Rule::childOf(node1, right1), Rule::childOf(node2, right2), rightStep};
          continue;
        }
        keep<Rule>(found, WalkFinding::Partition, at.a, at.b, at.step);
      }
    } else if (!leaf2) {
      keep<Rule>(found, WalkFinding::LeafAgainstNode, at.a, at.b, at.step);
    } else if (!leaf1) {
      keep<Rule>(found, WalkFinding::NodeAgainstLeaf, at.a, at.b, at.step);
    }
    if (stack.empty()) break;
    at = stack.back();
    stack.pop_back();
  }
  result->pairsCompared = pairs;
}

/// Walks the subtrees of references `a` (into `nodes1`) and `b` (into
/// `nodes2`) by `rule`, breadth first with the depth-first walk as its
/// fallback; the result is the depth-first walk's either way.
template <class Rule>
void walkTrees(const Rule& rule, const typename Rule::Node* nodes1, size_t count1,
               const typename Rule::Node* nodes2, size_t count2, typename Rule::Ref a,
               typename Rule::Ref b, WalkResult<typename Rule::Found, typename Rule::Step>* result) {
  if (walk_detail::walkBreadthFirst(rule, nodes1, count1, nodes2, count2, a, b, result)) {
    walk_detail::sortDepthFirst<Rule>(result);
    return;
  }
  walkTreesDepthFirst(rule, nodes1, count1, nodes2, count2, a, b, result);
}

}  // namespace varnek

#endif
