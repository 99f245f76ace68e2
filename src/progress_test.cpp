/*
 * Drives scan_progress with a clock stepped by hand and a captured console. The tests check number
 * and size formatting, silence when standard error is not a terminal, throttling to one update per
 * tenth of a second, cutting paths to the width, making way for other output, and the final
 * summary.
 */
#include "progress.h"

#include <gtest/gtest.h>

namespace catlog {
namespace {

using namespace std::chrono_literals;

// A clock that only moves when the test says so.
struct manual_clock {
  // Starts at the clock's epoch. scan_progress reads this at construction as its last update, so
  // updates wait until the clock has moved at least 100 ms.
  std::chrono::steady_clock::time_point at{};
  scan_progress::clock function() {
    // The lambda captures this, so the manual_clock has to outlive the scan_progress. Each test
    // below declares it first for that reason.
    return [this] { return at; };
  }
};

TEST(ScanProgress, NumbersForPeople) {
  const std::vector<std::pair<uint64_t, std::string>> counts = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {12345, "12,345"}, {1234567, "1,234,567"}};
  for (const auto& [n, text] : counts) EXPECT_EQ(with_thousands(n), text);
  const std::vector<std::pair<uint64_t, std::string>> sizes = {
      {0, "0 bytes"},         {1, "1 byte"},        {999, "999 bytes"}, {1000, "1.0 kB"},
      {1550, "1.6 kB"},       {999949, "999.9 kB"}, {999951, "1.0 MB"}, {61'200'000'000, "61.2 GB"},
      {UINT64_MAX, "18.4 EB"}};
  // 999949 gives 999.949, below 999.95, so it stays "999.9 kB". 999951 crosses the limit and
  // becomes "1.0 MB".
  for (const auto& [n, text] : sizes) EXPECT_EQ(readable_size(n), text) << n;
}

TEST(ScanProgress, NothingExtraWhenNotATerminal) {
  captured_console con;  // width 0: a pipe or a file
  manual_clock clock;
  scan_progress progress(con, clock.function());
  for (int i = 0; i < 5; ++i) {
    clock.at += 1s;
    progress.folder_entered("C:\\MUSIC\\");
    progress.song_found();
  }
  progress.output().err("an error\n");
  progress.finish(5, 5000, 5, "list.txt");
  // Only the text sent through output() arrives here. Neither folder_entered nor finish writes
  // anything at width 0.
  EXPECT_EQ(con.err_text, "an error\n");
  EXPECT_EQ(con.out_text, "");
}

TEST(ScanProgress, OneLineUpdatedAtMostTenTimesASecondThenTheSummary) {
  captured_console con;
  con.terminal_width = 40;
  manual_clock clock;
  scan_progress progress(con, clock.function());
  // This call comes at the same instant as construction, 0 ms after the last update, so it is
  // counted but not drawn.
  progress.folder_entered("C:\\A\\");  // too soon after the start
  EXPECT_EQ(con.err_text, "");
  clock.at += 150ms;
  progress.song_found();
  progress.folder_entered("C:\\A\\B\\");
  // This shows 2 folders because the call at 499 was counted even though nothing was drawn.
  EXPECT_EQ(con.err_text, "\r2 folders, 1 songs: C:\\A\\B\\");
  clock.at += 50ms;
  progress.folder_entered("C:\\A\\C\\");  // within a tenth of a second: skipped
  clock.at += 100ms;
  // Cut to the width, keeping the end of the path.
  progress.folder_entered("C:\\MUSIC\\THE BEATLES\\ABBEY ROAD\\");
  // This shows 4 folders: the skipped call at 506 was still counted. The second line has no
  // padding because it is longer than the first.
  EXPECT_EQ(con.err_text,
            "\r2 folders, 1 songs: C:\\A\\B\\\r4 folders, 1 songs: ...TLES\\ABBEY ROAD\\");
  con.err_text.clear();

  // Other output first takes the line away.
  progress.output().err("C:\\X\\: Permission denied\n");
  // 39 spaces, which is the length of the last line after it was cut to the room of width 40 minus
  // 1.
  EXPECT_EQ(con.err_text, "\r" + std::string(39, ' ') + "\rC:\\X\\: Permission denied\n");
  con.err_text.clear();

  clock.at += 1s;
  progress.folder_entered("C:\\Z\\");
  con.err_text.clear();
  progress.finish(12345, 61'200'000'000, 5, "list.txt");
  // 25 spaces erase "5 folders, 1 songs: C:\Z\", which is 20 characters of counts plus 5 of path.
  EXPECT_EQ(con.err_text, "\r" + std::string(25, ' ') +
                              "\r12,345 songs, 61.2 GB, in 5 folders; list written to list.txt\n");
}

}  // namespace
}  // namespace catlog
