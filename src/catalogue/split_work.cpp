/*
 * Runs `work` over [0, count) cut into near-equal ranges: each range after the first gets a
 * jthread, the caller runs the first, then runs any range whose thread failed to start.
 */
#include "catalogue/split_work.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace catlog {

void split_work(size_t count, unsigned threads,
                const std::function<void(size_t begin, size_t end)>& work, size_t minimum) {
  // E.g. count 40000, minimum 16384, 4 threads: 40000 / 16384 = 2 ranges; 0 threads still gives 1.
  const size_t ranges = std::max<size_t>(1, std::min<size_t>(threads, count / minimum));
  // Range i is [count * i / ranges, count * (i + 1) / ranges).
  const auto bound = [&](size_t i) { return count / ranges * i + count % ranges * i / ranges; };
  // Range 0 is the caller's, so counting starts at 1; after a failed start it marks the first
  // range left undone.
  size_t started = 1;
  {
    // The jthreads join when this block ends, so every helper is done before the leftover ranges
    // run and before return.
    std::vector<std::jthread> helpers;
    for (; started < ranges; ++started) {
      try {
        helpers.emplace_back(
            [&work, begin = bound(started), end = bound(started + 1)] { work(begin, end); });
      } catch (const std::system_error&) {
        break;
      }
    }
    work(0, bound(1));
  }
  // Ranges no thread could take.
  for (size_t i = started; i < ranges; ++i) work(bound(i), bound(i + 1));
}

}  // namespace catlog
