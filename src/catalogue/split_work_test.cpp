#include "catalogue/split_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace catlog {
namespace {

// Every index is worked on once, whatever the count and the threads, and a
// count worth sharing is shared: the ranges run on threads of their own.
TEST(SplitWork, CoversEveryIndexOnceAndSharesWhatIsWorthIt) {
  const size_t minimum = split_work_minimum;
  for (const size_t count : {size_t{0}, size_t{1}, minimum - 1, minimum, 2 * minimum - 1,
                             2 * minimum, 5 * minimum + 3}) {
    for (const unsigned threads : {0u, 1u, 2u, 3u, 4u}) {
      std::vector<std::atomic<int>> seen(count);
      std::mutex lock;
      std::set<std::thread::id> workers;
      split_work(count, threads, [&](size_t begin, size_t end) {
        ASSERT_LE(begin, end);
        ASSERT_LE(end, count);
        for (size_t i = begin; i < end; ++i) ++seen[i];
        std::lock_guard<std::mutex> held(lock);
        workers.insert(std::this_thread::get_id());
      });
      for (size_t i = 0; i < count; ++i) {
        ASSERT_EQ(seen[i], 1) << i << " of " << count << " on " << threads << " threads";
      }
      const size_t expected = std::max<size_t>(1, std::min<size_t>(threads, count / minimum));
      EXPECT_EQ(workers.size(), expected) << count << " on " << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace catlog
