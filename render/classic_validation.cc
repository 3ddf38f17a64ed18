/*
 * Turns what loading and validating a level found into text on standard error. classicValid hands
 * findClassicFaults a sink whose context is the Output; the sink passes each fault to
 * renderClassicFault as it is reported, so the lines keep the order of the search. The guess about
 * the line layout is told separately, by renderClassicLoad.
 */
#include "render/classic_validation.h"

namespace varnek {

void renderClassicLoad(const Level& level, Output& output) {
  if (level.layoutUnsure) output.write(Stream::Err, "Argh!!!\n", 8);
}

void renderClassicFault(const LevelFault& f, Output& output) {
  switch (f.kind) {
    case LevelFaultKind::LineVertex:
      output.print(Stream::Err, "LINEDEFS[%d].%s vertex is invalid (%d/%d)\n", f.index,
                   f.part == 0 ? "start" : "end", f.value, f.count);
      break;
    // Part 1 is the left side and anything else prints as the right, whereas in the vertex faults
    // part 0 is the start.
    case LevelFaultKind::LineSideDef:
      output.print(Stream::Err, "LINEDEFS[%d].sideDef[%s] is invalid (%d/%d)\n", f.index,
                   f.part == 1 ? "left" : "right", f.value, f.count);
      break;
    case LevelFaultKind::SideDefSector:
      output.print(Stream::Err, "SIDEDEFS[%d].sector is invalid (%d/%d)\n", f.index, f.value,
                   f.count);
      break;
    case LevelFaultKind::SegVertex:
      output.print(Stream::Err, "SEGS[%d].%s m_Vertex is invalid (%d/%d)\n", f.index,
                   f.part == 0 ? "start" : "end", f.value, f.count);
      break;
    case LevelFaultKind::SegLineDef:
      output.print(Stream::Err, "SEGS[%d].lineDef is invalid (%d/%d)\n", f.index, f.value,
                   f.count);
      break;
    case LevelFaultKind::SegZeroLength:
      output.print(Stream::Err, "SEGS[%d] is zero length\n", f.index);
      break;
    case LevelFaultKind::SubSectorFirst:
      output.print(Stream::Err, "SSECTORS[%d].first is invalid (%d/%d)\n", f.index, f.value,
                   f.count);
      break;
    case LevelFaultKind::SubSectorNum:
      output.print(Stream::Err, "SSECTORS[%d].num is invalid (%d/%d)\n", f.index, f.value,
                   f.count);
      break;
    case LevelFaultKind::NodesStructure:
      output.write(Stream::Err, "NODES structure is invalid\n", 27);
      break;
    case LevelFaultKind::NodeDirection:
      output.print(Stream::Err, "NODES[%d] is invalid (dx == dy == 0)\n", f.index);
      break;
    // The value is expected without its subsector bit, which the text spells out: child 0x8005
    // with 5 subsectors reads "(0x8000 | 5/5)".
    case LevelFaultKind::NodeSubSectorChild:
      output.print(Stream::Err, "NODES[%d].child[%d] is invalid (0x8000 | %d/%d)\n", f.index,
                   int{f.part}, f.value, f.count);
      break;
    case LevelFaultKind::NodeChild:
      output.print(Stream::Err, "NODES[%d].child[%d] is invalid (%d/%d)\n", f.index,
                   int{f.part}, f.value, f.count);
      break;
  }
}

LevelFaultSink classicFaultSink(Output& output) {
  // The lambda captures nothing, so it can serve as a plain function pointer; the Output travels
  // as the context and is cast back here. No ownership is taken.
  return {&output, [](void* context, const LevelFault& fault) {
            renderClassicFault(fault, *static_cast<Output*>(context));
          }};
}

bool classicValid(const Level& level, Output& output) {
  return findClassicFaults(level, classicFaultSink(output));
}

}  // namespace varnek
