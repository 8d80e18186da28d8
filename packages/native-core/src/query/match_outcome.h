// match_outcome.h: what a failed chain match tells the loops to its right.
// A chain is matched right to left; the ` ` and `~` combinators loop over
// candidates (ancestors, earlier siblings). Knowing why a candidate failed lets
// a loop stop early: once no ancestor of a node can complete the chain, no
// ancestor of a higher node can either, since its ancestors are a subset.
#pragma once

#include <cstdint>

namespace nc {

enum class MatchOutcome : std::uint8_t {
  Matched,
  FailedHere,          // this candidate fails; a `~` or ` ` loop may try the next one
  FailedForSiblings,   // no other sibling can help; only a ` ` further left may retry
  FailedForAncestors,  // no other ancestor can help either: the element does not match
};

}  // namespace nc
