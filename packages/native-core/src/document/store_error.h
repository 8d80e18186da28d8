// store_error.h: the error value of every store operation.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "node/node_id.h"

namespace nc {

struct StoreError {
  enum class Kind : std::uint8_t { InvalidNode, InvalidParent, HierarchyRequest };
  Kind kind;
  NodeId node{};  // set for InvalidNode and InvalidParent

  static StoreError invalid_node(NodeId id) { return {Kind::InvalidNode, id}; }
  static StoreError invalid_parent(NodeId id) { return {Kind::InvalidParent, id}; }
  static StoreError hierarchy_request() { return {Kind::HierarchyRequest, {}}; }
  friend bool operator==(const StoreError&, const StoreError&) = default;
};

template <typename T>
using StoreResult = std::expected<T, StoreError>;

// The display form: "invalid node id NodeId { ... }" and the like.
std::string to_message(const StoreError& error);

}  // namespace nc
