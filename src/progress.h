#pragma once
// What the catalogue job shows a person who watches it at a terminal: one
// status line on standard error, kept up to date at most ten times a second
// while the trees are walked (folders scanned, songs found, the folder being
// scanned, cut to the terminal's width), and at the end one summary line in
// its place. When standard error is not a terminal (the chat script, a pipe,
// a file), nothing extra is printed at all.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "catalogue/walk_observer.h"
#include "platform/console.h"

namespace catlog {

class scan_progress final : public walk_observer {
 public:
  using clock = std::function<std::chrono::steady_clock::time_point()>;

  // Shows the progress on `terminal`'s standard error when that is a
  // terminal. `now` is the time source (tests step it by hand).
  explicit scan_progress(console& terminal, clock now = std::chrono::steady_clock::now);
  scan_progress(const scan_progress&) = delete;
  scan_progress& operator=(const scan_progress&) = delete;

  // True when standard error is a terminal, where the progress shows.
  bool shown() const { return width_ > 0; }

  // Whatever else the job prints goes through here: the status line makes
  // way for it and comes back with the next update.
  console& output() { return output_; }

  // Called by the walk, from any thread.
  void folder_entered(std::string_view path) override;
  void song_found() override;

  // Replaces the status line by the summary of a written list:
  // "12,345 songs, 61.2 GB, in 3 folders; list written to list.txt", and
  // when the walk left names out, "; 2 names skipped". The walk's own count
  // of folders is the one shown: the status line may have counted a folder
  // that two branches entered twice.
  void finish(uint64_t songs, uint64_t bytes, uint64_t folders, std::string_view list_path,
              uint64_t skipped_names = 0);

  // Takes the status line away (after a failed job).
  void clear();

 private:
  class passing_console final : public console {
   public:
    explicit passing_console(scan_progress& owner) : owner_(owner) {}
    void out(std::string_view text) override;
    void err(std::string_view text) override;
    unsigned err_terminal_width() const override { return owner_.terminal_.err_terminal_width(); }

   private:
    scan_progress& owner_;
  };

  void show(std::string_view path);  // with lock_ held
  void erase();                      // with lock_ held

  console& terminal_;
  clock now_;
  const unsigned width_;  // 0: nothing is shown
  passing_console output_;
  std::atomic<uint64_t> folders_{0};
  std::atomic<uint64_t> songs_{0};
  std::mutex lock_;
  std::chrono::steady_clock::time_point last_shown_;
  size_t shown_length_ = 0;  // of the status line now on the terminal
};

// 12345 as "12,345".
std::string with_thousands(uint64_t n);

// A size for people: "512 bytes", "1.5 kB", "61.2 GB" (powers of 1000).
std::string readable_size(uint64_t bytes);

}  // namespace catlog
