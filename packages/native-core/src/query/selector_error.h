// selector_error.h: the one error value of the selector engine.
// Empty: the text is blank. Unsupported: a piece of the text lies outside the
// grammar, carried so the message can quote it. Store: a query met an invalid node.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "document/store_error.h"

namespace nc {

struct SelectorError {
  enum class Kind : std::uint8_t { Empty, Unsupported, Store };
  Kind kind = Kind::Empty;
  std::string text;    // Unsupported: the quoted piece
  StoreError store{};  // Store

  static SelectorError empty() { return {}; }
  static SelectorError unsupported(std::string_view text) { return {Kind::Unsupported, std::string(text), {}}; }
  static SelectorError from_store(StoreError error) { return {Kind::Store, {}, error}; }
  friend bool operator==(const SelectorError&, const SelectorError&) = default;
};

template <typename T>
using SelectorResult = std::expected<T, SelectorError>;

// "selector cannot be empty", "unsupported selector `...`", or the store error's text.
std::string to_message(const SelectorError& error);

}  // namespace nc
