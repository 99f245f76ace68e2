#include "listing/song_lines.h"

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "text/unicode.h"

namespace catlog {

namespace {

// How far ahead the formatting asks for the songs and titles it will need:
// in title order they lie scattered over memory, and the asks overlap their
// cache misses.
constexpr size_t prefetch_distance = 8;

size_t block_count(size_t songs) { return (songs + songs_per_block - 1) / songs_per_block; }

// Formats songs[begin, end) into `text`; returns the sum of their sizes.
uint64_t format_block(std::span<song* const> songs, size_t begin, size_t end, int64_t width,
                      std::string& text) {
  text.clear();
  uint64_t total = 0;
  for (size_t i = begin; i < end; ++i) {
    if (i + 2 * prefetch_distance < end) __builtin_prefetch(songs[i + 2 * prefetch_distance]);
    if (i + prefetch_distance < end) __builtin_prefetch(songs[i + prefetch_distance]->title);
    append_song_line(text, *songs[i], width);
    total += songs[i]->size;
  }
  return total;
}

// Blocks formatted by helper threads, handed to the caller's thread in order.
// Helper t of n formats blocks t, t + n, t + 2n, ... while the caller only
// hands them on: the writing costs as much as the formatting, so the caller
// is busy enough. Without helpers, or for one that could not start, the
// caller formats the blocks itself. Block b goes to slot b % slots, which is
// free once block b - slots has been taken, so each helper runs at most a
// round or two ahead of the caller.
class block_pipeline {
 public:
  block_pipeline(std::span<song* const> songs, int64_t width, size_t helpers)
      : songs_(songs),
        width_(width),
        helpers_(helpers),
        blocks_(block_count(songs.size())),
        slots_(2 * helpers) {}

  uint64_t run(const std::function<void(std::string_view)>& take) {
    std::vector<std::jthread> helpers;
    for (size_t t = 0; t < helpers_; ++t) {
      try {
        helpers.emplace_back([this, t] { help(t); });
      } catch (const std::system_error&) {
        // The caller formats the blocks of a helper that could not start.
        break;
      }
    }
    const size_t started = helpers.size();
    uint64_t total = 0;
    std::string own;
    try {
      for (size_t b = 0; b < blocks_; ++b) {
        if (started == 0 || b % helpers_ >= started) {
          total += format_block(songs_, first_song(b), first_song(b + 1), width_, own);
          take(own);
        } else {
          slot& s = slots_[b % slots_.size()];
          {
            std::unique_lock<std::mutex> held(lock_);
            changed_.wait(held, [&] { return s.block == b || failure_; });
            if (failure_) std::rethrow_exception(failure_);
          }
          total += s.total;
          take(s.text);
        }
        std::lock_guard<std::mutex> held(lock_);
        taken_ = b + 1;
        changed_.notify_all();
      }
    } catch (...) {
      stop();
      throw;
    }
    return total;
  }

 private:
  struct slot {
    std::string text;
    uint64_t total = 0;
    size_t block = static_cast<size_t>(-1);  // the block the text holds
  };

  size_t first_song(size_t block) const { return std::min(songs_.size(), block * songs_per_block); }

  void help(size_t t) {
    try {
      for (size_t b = t; b < blocks_; b += helpers_) {
        slot& s = slots_[b % slots_.size()];
        {
          std::unique_lock<std::mutex> held(lock_);
          changed_.wait(held, [&] { return b < taken_ + slots_.size() || stopped_; });
          if (stopped_) return;
        }
        const uint64_t total =
            format_block(songs_, first_song(b), first_song(b + 1), width_, s.text);
        std::lock_guard<std::mutex> held(lock_);
        s.total = total;
        s.block = b;
        changed_.notify_all();
      }
    } catch (...) {
      std::lock_guard<std::mutex> held(lock_);
      if (!failure_) failure_ = std::current_exception();
      changed_.notify_all();
    }
  }

  void stop() {
    std::lock_guard<std::mutex> held(lock_);
    stopped_ = true;
    changed_.notify_all();
  }

  std::span<song* const> songs_;
  int64_t width_;
  size_t helpers_;
  size_t blocks_;
  std::vector<slot> slots_;
  std::mutex lock_;
  std::condition_variable changed_;
  size_t taken_ = 0;  // blocks handed to `take`
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

void append_number(std::string& text, uint64_t value, int64_t width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const size_t length = end - digits;
  if (width > static_cast<int64_t>(length)) text.append(width - length, ' ');
  text.append(digits, length);
  if (-width > static_cast<int64_t>(length)) text.append(-width - length, ' ');
}

void append_song_line(std::string& text, const song& s, int64_t width) {
  const std::string_view title(s.title);
  text.append(title);
  const int64_t columns = static_cast<int64_t>(text_columns(title));
  if (width > columns) text.append(static_cast<size_t>(width - columns), ' ');
  text.push_back(' ');
  append_number(text, s.size, 10);
  text.append(" bytes #SongHarbor");
  if (s.has_description()) {
    text.push_back(' ');
    text.append(s.description);
    // A description cut from an over-long line has no line end; without one
    // the next entry would join this line.
    if (s.description.empty() || s.description.back() != '\n') text.push_back('\n');
  } else {
    text.push_back('\n');
  }
}

uint64_t format_song_lines(std::span<song* const> songs, int64_t width, unsigned threads,
                           const std::function<void(std::string_view block)>& take) {
  // Helpers pay only when each has a few blocks to format.
  const size_t helpers = threads > 1 ? std::min<size_t>(threads, block_count(songs.size()) / 4) : 0;
  return block_pipeline(songs, width, helpers).run(take);
}

}  // namespace catlog
