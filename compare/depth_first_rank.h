// The depth-first order of a breadth-first walk's steps.  The tree walk
// (compare/tree_walk.h) numbers its steps so: step 0 is the roots, and the
// two steps below a pair come together after their parent's, R (odd) then
// L (even).  Sorting the differences found breadth first by the rank of
// their steps puts them in the walk's defining order, depth first, right
// before left.
#ifndef VARNEK_COMPARE_DEPTH_FIRST_RANK_H
#define VARNEK_COMPARE_DEPTH_FIRST_RANK_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnek {

/// The rank of each of `count` steps in depth-first order, in `work`
/// (resized; kept by the caller from walk to walk); parentOf(s) is the
/// parent of step s, below s, for s from 1 on.  A step's subtree size sums
/// backwards and its rank follows forwards, both in linear time however
/// deep the tree.
template <class ParentOf>
const uint32_t* depthFirstRanks(size_t count, ParentOf parentOf, std::vector<uint32_t>* work) {
  work->assign(3 * count, 0);
  uint32_t* const size = work->data();
  uint32_t* const right = size + count;  // a step's R child, 0 for none
  uint32_t* const rank = right + count;
  for (size_t s = 1; s < count; s += 2) right[parentOf(s)] = static_cast<uint32_t>(s);
  for (size_t s = count; s-- > 0;) {
    size[s] = 1 + (right[s] != 0 ? size[right[s]] + size[right[s] + 1] : 0);
  }
  for (size_t s = 0; s < count; ++s) {
    if (right[s] == 0) continue;
    rank[right[s]] = rank[s] + 1;
    rank[right[s] + 1] = rank[s] + 1 + size[right[s]];
  }
  return rank;
}

}  // namespace varnek

#endif
