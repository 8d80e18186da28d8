// retention.h: how much memory each per-thread buffer may keep between calls.
// These buffers outlive a parse or a call so the next one does not take (and fault in)
// fresh memory; one that a huge input grew past its cap is freed instead, so no single
// document pins memory for the thread's lifetime. Constants only and no includes of
// ours: every folder may include it, html/ too (scripts/lint.js).
#pragma once

#include <cstddef>

namespace nc::retention {

// Each spare set of the parser: the tokenizer's, the tree builder's, the sink's
// (html/thread_spare.h).
inline constexpr std::size_t parser_spare_set_bytes = std::size_t{4} << 20;

// The token pipe's chunk buffers (token bytes, attribute records); its copy of the input
// with newlines normalized may keep four times this (html/token_pipe.cpp).
inline constexpr std::size_t token_pipe_bytes = std::size_t{1} << 20;

// The UTF-16 scratch that strings cross to and from JavaScript through, in UTF-16 units:
// 16 MiB (lib/js_string.h).
inline constexpr std::size_t utf16_scratch_units = std::size_t{8} << 20;

// The last input block released by a parse of a JavaScript string (lib/js_string.h).
inline constexpr std::size_t input_block_bytes = std::size_t{8} << 20;

// The output buffer that text results of the methods are written to (lib/output_text.h).
inline constexpr std::size_t output_text_bytes = std::size_t{32} << 20;

// The serializer's scratch for its std::string forms (serializer/serializer.cpp).
inline constexpr std::size_t serializer_scratch_bytes = std::size_t{32} << 20;

}  // namespace nc::retention
