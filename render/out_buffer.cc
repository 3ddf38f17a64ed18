/*
 * Passes the gathered text on in one call, then clears it so no byte goes out twice.
 */
#include "render/out_buffer.h"

namespace varnek::render {

void mayFlush(OutBuffer* out) {
  if (out->text.size() >= out->threshold) flushAll(out);
}

void flushAll(OutBuffer* out) {
  if (out->flush == nullptr || out->text.empty()) return;
  out->flush(out->context, out->text.data(), out->text.size());
  out->text.clear();
}

}  // namespace varnek::render
