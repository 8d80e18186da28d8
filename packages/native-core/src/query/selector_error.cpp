/*
 * Words a SelectorError by its kind, putting the rejected piece between backticks and leaving a
 * store error to its own to_message overload.
 */
#include "query/selector_error.h"

namespace nc {

std::string to_message(const SelectorError& error) {
  switch (error.kind) {
    case SelectorError::Kind::Empty: return "selector cannot be empty";
    case SelectorError::Kind::Unsupported: {
      std::string message = "unsupported selector `";
      message += error.text;
      message += '`';
      return message;
    }
    case SelectorError::Kind::Store: return to_message(error.store);
  }
  return {};
}

}  // namespace nc
