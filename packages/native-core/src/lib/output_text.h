// output_text.h: results that are text written by the serializer.
// Output goes into one buffer per thread that keeps its capacity between calls, so large
// results do not take (and fault in) fresh memory each time; the JavaScript string is
// made from it before the next call can reuse it (or takes its memory, see
// create_js_string). An unusually large buffer is let go.
#pragma once

#include <node_api.h>

#include "lib/convert.h"
#include "lib/js_string.h"
#include "node/retention.h"
#include "serializer/output_buffer.h"

namespace nc::napi {

inline serializer::OutputBuffer& output_buffer() {
  thread_local serializer::OutputBuffer buffer;
  if (buffer.capacity() > retention::output_text_bytes) buffer.reset();
  buffer.clear();
  return buffer;
}

// An operation's text result: the per-thread buffer, turned into a string by to_js.
struct OutputText {
  serializer::OutputBuffer* buffer;
};
inline napi_value to_js(napi_env env, OutputText text) {
  napi_value out;
  return ok(env, create_js_string(env, *text.buffer, &out), "Failed to create a string") ? out : nullptr;
}

}  // namespace nc::napi
