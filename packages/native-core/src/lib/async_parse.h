// async_parse.h: parsing off the JavaScript thread, and parsing text that arrived as bytes.
// The loader (index.js) decides the encoding and hands over text or UTF-8 bytes; these
// functions only convert, parse and wrap. Their names start with '_': helpers of the
// loader, not part of the module's API.
#pragma once

#include <node_api.h>

namespace nc::napi {

// _parseDocument(input, discardBom, characterSet, declarations, table): input is a string,
// or a Uint8Array of UTF-8 (ill-formed sequences read as U+FFFD) or, given a table (a
// Uint16Array of the code points of the 256 bytes), of that single-byte encoding. A new
// NativeDocument; with declarations, [document, the charset, http-equiv and content
// attributes of each meta element (null where absent), flat].
napi_value parse_document(napi_env env, napi_callback_info info) noexcept;
// _parseAsyncCreate(): a job to which the input is appended piece by piece.
napi_value parse_async_create(napi_env env, napi_callback_info info) noexcept;
// _parseAsyncAppend(job, piece): copies a string or Uint8Array piece into the job.
napi_value parse_async_append(napi_env env, napi_callback_info info) noexcept;
// _parseAsyncRun(job, discardBom, characterSet, declarations, table): a Promise of what
// _parseDocument returns, parsed on the libuv thread pool.
napi_value parse_async_run(napi_env env, napi_callback_info info) noexcept;
// _parseAsyncOnce(input, discardBom, characterSet, declarations, table): the three calls
// above in one, for an input of one piece and a parse that is never cancelled.
napi_value parse_async_once(napi_env env, napi_callback_info info) noexcept;
// _parseAsyncCancel(job): a job not yet started is taken off the pool's queue; one that
// runs has its result dropped. Its promise then rejects.
napi_value parse_async_cancel(napi_env env, napi_callback_info info) noexcept;

}  // namespace nc::napi
