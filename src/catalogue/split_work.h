#pragma once
// Work over the songs of a catalogue, once the walk has ended, shared out
// among the threads the walk had: cut into a few ranges of about equal size,
// each taken by a thread of its own while the caller takes the first.

#include <cstddef>
#include <functional>

namespace catlog {

// The smallest range of songs worth a thread of its own: a thread costs more
// than a few thousand songs' share of a pass over them.
inline constexpr size_t split_work_minimum = 1 << 14;

// Runs work(begin, end) over ranges that together make [0, count), on up to
// `threads` threads, and returns when every range is done. Fewer ranges when
// there is too little to share (ranges of fewer than `minimum` items), and
// all on the caller's thread when no thread can be started. The ranges must
// not touch the same data.
void split_work(size_t count, unsigned threads,
                const std::function<void(size_t begin, size_t end)>& work,
                size_t minimum = split_work_minimum);

}  // namespace catlog
