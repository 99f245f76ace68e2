/*
 * Keeps one status line on standard error while the walk runs, then replaces it with a summary in
 * finish. The folder and song counters are atomics, so walk threads bump them without locking. The
 * drawn text, its length (shown_length_) and last_shown_ are guarded by lock_. Anything else the
 * job prints goes through passing_console, which first erases the line so a message never lands in
 * the middle of it; the next update draws the line again. With width_ 0, show is never called and
 * shown_length_ stays 0, so erase, clear and finish write nothing.
 */
#include "progress.h"

#include <array>
#include <cstdio>

namespace catlog {

namespace {

// 100 ms between redraws, which caps updates at ten a second.
constexpr auto update_interval = std::chrono::milliseconds(100);

}  // namespace

std::string with_thousands(uint64_t n) {
  std::string digits = std::to_string(n);
  // Commas are inserted from the right, so the earlier indices stay valid. For example, "1234567"
  // gets a comma at 4 to give "1234,567", then one at 1 to give "1,234,567". The loop stops once
  // at reaches 1.
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

std::string readable_size(uint64_t bytes) {
  // Sizes under 1000 are shown as an exact count, and only exactly 1 takes the singular.
  if (bytes < 1000) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static constexpr std::array<const char*, 6> units = {"kB", "MB", "GB", "TB", "PB", "EB"};
  double value = static_cast<double>(bytes) / 1000;
  size_t unit = 0;
  // The limit is 999.95 rather than 1000 because "%.1f" would round 999.95 up to "1000.0". For
  // example, 999951 bytes gives 999.951 kB, which moves on to "1.0 MB". The unit stops at EB, so
  // UINT64_MAX prints as "18.4 EB".
  while (value >= 999.95 && unit + 1 < units.size()) {
    value /= 1000;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

// The width is read once, here. last_shown_ starts at construction time, so the first update waits
// a full interval.
scan_progress::scan_progress(console& terminal, clock now)
    : terminal_(terminal),
      now_(std::move(now)),
      width_(terminal.err_terminal_width()),
      output_(*this),
      last_shown_(now_()) {}

void scan_progress::folder_entered(std::string_view path) {
  // The folder is counted before any early return, so it is counted even when nothing is drawn or
  // this call is throttled.
  folders_.fetch_add(1, std::memory_order_relaxed);
  if (width_ == 0) return;
  // Another thread that is showing the line now will do for this update.
  std::unique_lock<std::mutex> hold(lock_, std::try_to_lock);
  if (!hold.owns_lock()) return;
  const auto at = now_();
  // This test is made under lock_, so two threads cannot both pass it for the same interval.
  if (at - last_shown_ < update_interval) return;
  last_shown_ = at;
  show(path);
}

void scan_progress::song_found() { songs_.fetch_add(1, std::memory_order_relaxed); }

// Builds "N folders, M songs: " followed by the path. When that does not fit, it keeps "..." plus
// the path's tail. For example, at width 40 the room is 39, the prefix "4 folders, 1 songs: " is
// 20 characters, and keep is 39-20-3=16, which gives "...TLES\ABBEY ROAD\".
void scan_progress::show(std::string_view path) {
  std::string line =
      with_thousands(folders_.load()) + " folders, " + with_thousands(songs_.load()) + " songs: ";
  // The last column stays free: writing into it wraps some terminals.
  const size_t room = width_ > 1 ? width_ - 1 : 1;
  if (line.size() + path.size() > room) {
    const size_t keep = room > line.size() + 3 ? room - line.size() - 3 : 0;
    line += "...";
    line += path.substr(path.size() - std::min(keep, path.size()));
  } else {
    line += path;
  }
  // This is needed when the room is narrower than the counts plus "...", in which case the counts
  // themselves are cut.
  if (line.size() > room) line.resize(room);
  std::string text = "\r" + line;
  // A carriage return only moves the cursor back, so spaces are added to cover the tail of a
  // longer line drawn before.
  if (shown_length_ > line.size()) text.append(shown_length_ - line.size(), ' ');
  shown_length_ = line.size();
  terminal_.err(text);
}

void scan_progress::erase() {
  if (shown_length_ == 0) return;
  // Overwrites the line with spaces, then returns to column 0 so the next text starts at the left
  // edge.
  terminal_.err("\r" + std::string(shown_length_, ' ') + "\r");
  shown_length_ = 0;
}

void scan_progress::clear() {
  std::lock_guard<std::mutex> hold(lock_);
  erase();
}

void scan_progress::finish(uint64_t songs, uint64_t bytes, uint64_t folders,
                           std::string_view list_path, uint64_t skipped_names) {
  // This returns without locking. A non-terminal therefore gets no summary at all, as the test
  // below checks.
  if (width_ == 0) return;
  std::lock_guard<std::mutex> hold(lock_);
  erase();
  terminal_.err(with_thousands(songs) + (songs == 1 ? " song, " : " songs, ") +
                readable_size(bytes) + ", in " + with_thousands(folders) +
                (folders == 1 ? " folder" : " folders") + "; list written to " +
                std::string(list_path) +
                (skipped_names == 0 ? std::string()
                                    : "; " + with_thousands(skipped_names) +
                                          (skipped_names == 1 ? " name" : " names") + " skipped") +
                "\n");
}

void scan_progress::passing_console::out(std::string_view text) {
  // clear releases lock_ before the text is passed on, and because shown_length_ is now 0 the next
  // update draws a fresh line.
  owner_.clear();
  owner_.terminal_.out(text);
}

void scan_progress::passing_console::err(std::string_view text) {
  owner_.clear();
  owner_.terminal_.err(text);
}

}  // namespace catlog
