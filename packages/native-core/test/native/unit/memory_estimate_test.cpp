// The store's memory estimate, which the add-on reports to the JavaScript engine: it must
// follow what the store holds, not how often it was written to, or the engine would
// collect for memory that does not exist.
#include <gtest/gtest.h>

#include <string>

#include "document/document_store.h"

namespace nc {
namespace {

TEST(MemoryEstimate, RewritingAnAttributeDoesNotGrowIt) {
  DocumentStore store = DocumentStore::make();
  const NodeId el = store.create_element("p");
  const std::string big(1024, 'v');
  ASSERT_TRUE(store.set_attribute(el, "title", big));
  const std::size_t once = store.memory_estimate();
  for (int i = 0; i < 10'000; ++i) ASSERT_TRUE(store.set_attribute(el, "title", big));
  EXPECT_EQ(store.memory_estimate(), once) << "ten megabytes written, one kilobyte held";
  ASSERT_TRUE(store.set_attribute(el, "title", "x"));
  EXPECT_LT(store.memory_estimate(), once) << "a shorter value gives bytes back";
  ASSERT_TRUE(store.remove_attribute(el, "title"));
  EXPECT_LE(store.memory_estimate() + 1023, once);
}

TEST(MemoryEstimate, GrowsWithTheTree) {
  DocumentStore store = DocumentStore::make();
  const std::size_t empty = store.memory_estimate();
  for (int i = 0; i < 10'000; ++i)
    ASSERT_TRUE(store.append_child(store.body(), store.create_text(std::string(100, 't'))));
  EXPECT_GT(store.memory_estimate(), empty + 10'000 * 100);
}

}  // namespace
}  // namespace nc
