// instance.h: creating NativeDocument instances natively, and the module's
// exported functions besides the class.
#pragma once

#include <node_api.h>

#include <cstdint>
#include <memory>
#include <span>

#include "lib/native_document.h"

namespace nc::napi {

// What each environment keeps: its class constructor and the helper that turns a
// Float64Array of node numbers into an Array (absent if it could not be made).
struct EnvironmentData {
  napi_ref constructor = nullptr;
  // The builders of long lists (module.cpp), made when the module loads from Array and
  // Object.setPrototypeOf as they are then: bare(n) (an array of length n without a
  // prototype), finish(array) (gives it back Array.prototype) and from_numbers(Float64Array, n).
  napi_ref bare_array = nullptr;
  napi_ref finish_array = nullptr;
  napi_ref list_from_numbers = nullptr;
  // Shared with the documents, so that either may go first at teardown.
  std::shared_ptr<DocumentTracker> tracker = std::make_shared<DocumentTracker>();
  // Whether this runtime makes and detaches external buffers (views.cpp): unknown until
  // the first tree view is asked for.
  enum class ExternalBuffers : std::uint8_t { Unknown, Refused, Work } external_buffers = ExternalBuffers::Unknown;
};

// A new instance of this environment's NativeDocument class around `doc`, made
// through the class constructor so `instanceof` holds; nullptr after throwing.
napi_value wrap_new_document(napi_env env, std::unique_ptr<NativeDocument> doc);

struct ExportedFunction {
  const char* js_name;
  napi_callback callback;
  const char* registration_failure;
};

std::span<const ExportedFunction> exported_functions();

// Defines the NativeDocumentParser class (document_parser_class.cpp) on `exports`.
napi_status export_document_parser(napi_env env, napi_value exports);

}  // namespace nc::napi
