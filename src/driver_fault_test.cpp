// The driver against every fault the file system can raise, one row per
// fault and job: what is printed, the exit status, and what is left on disk.
// A failed list never replaces the older one and writes no flag; a search
// that fails once its list is open leaves no found.txt; nothing leaves a
// temporary file behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/errors.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

using fault_point = memory_file_system::fault_point;

// Two of its lines match the pattern *song*, so the fault-free search has finds, and every row can
// tell whether list.txt was replaced or kept.
const std::string older_list = "*an older list\r\nx1 song.mp3\r\nx2 song.mp3\r\n";
// found.txt exists before every run. A row expecting older_found shows the file untouched, and a
// row expecting nullopt shows it removed.
const std::string older_found = "an older result\r\n";

// The list of the tree below: a.mp3 (with its description), b.mp3, c.mp3.
const std::string new_list =
    "*Available on #songharbor!\r\n"
    "Filename            size  channel \r\n"
    "*------------------------------------------------------------------------------\r\n"
    "a.mp3          1 bytes #SongHarbor first\r\n"
    "b.mp3          2 bytes #SongHarbor\r\n"
    "c.mp3          3 bytes #SongHarbor\r\n"
    "*Total:3          Files            6 bytes\r\n"
    "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
    "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\r\n";

// Each find from older_list is written as its line followed by a line of 50 blanks.
const std::string new_found = "x1 song.mp3\r\n" + std::string(50, ' ') + "\r\n" +
                              "x2 song.mp3\r\n" + std::string(50, ' ') + "\r\n";

// The list written without Sub: a.mp3 is missing, so the total becomes 2 files and 2 + 3 = 5
// bytes.
const std::string list_without_sub =
    "*Available on #songharbor!\r\n"
    "Filename            size  channel \r\n"
    "*------------------------------------------------------------------------------\r\n"
    "b.mp3          2 bytes #SongHarbor\r\n"
    "c.mp3          3 bytes #SongHarbor\r\n"
    "*Total:2          Files            5 bytes\r\n"
    "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
    "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\r\n";

// Every search row expects this header on standard output, including the rows that fail
// afterwards.
const std::string search_header = "File to read list.txt, Max finds 10, Searchstring *song*\n";

// For example, report("cant write list.txt", ENOSPC) gives "cant write list.txt: ", then
// error_text(ENOSPC), then a newline.
std::string report(const std::string& message, int error) {
  return message + ": " + error_text(error) + "\n";
}

// A fresh tree is built for each row, so neither the faults nor the files written by one row reach
// the next.
std::unique_ptr<memory_file_system> make_tree() {
  auto tree = std::make_unique<memory_file_system>();
  memory_file_system& fs = *tree;
  fs.add_text_file("C:\\drives.ini", "[DRIVES]\r\n1=C:\\M\\\r\n");
  fs.add_text_file("C:\\desc.ini", "a.mp3=first\r\n");
  fs.add_file("C:\\M\\b.mp3", 2);
  fs.add_file("C:\\M\\Sub\\a.mp3", 1);
  fs.add_file("C:\\M\\c.mp3", 3);
  fs.add_text_file("C:\\list.txt", older_list);
  fs.add_text_file("C:\\found.txt", older_found);
  return tree;
}

// Picks the arguments used for the row: -c writes list.txt, and -s searches it.
enum class job { catalogue, search };

struct fault_case {
  const char* what;
  job run;
  // nullopt marks a row run with no fault injected.
  std::optional<memory_file_system::fault> fault;
  std::string out;
  std::string err;
  int status;
  // nullopt means the file must not exist after the run.
  std::optional<std::string> list;   // what list.txt holds afterwards
  std::optional<std::string> found;  // what found.txt holds afterwards
  // When true, the flag must hold exactly "done" followed by eight blanks.
  bool flag;                         // lstrdy.flg written
};

// The after argument defaults to 0; rows that pass it set it per fault, for example 100 for the
// list write and 4 for the flag write.
memory_file_system::fault at(fault_point point, const char* path, int error, uint64_t after = 0) {
  return {point, path, error, after};
}

// Rows where an unreadable or moved folder is only left out still get a list and a flag, yet exit
// as failed. In contrast, EMFILE or an error in the middle of a search keeps the older list and
// writes no flag.
TEST(DriverFaults, EveryFaultIsReportedAndLosesNothing) {
  const std::vector<fault_case> cases = {
      {"catalogue", job::catalogue, std::nullopt, "", "", exit_done, new_list, older_found, true},
      {"list cannot be created", job::catalogue, at(fault_point::create, "C:\\list.txt", EACCES),
       "", report("cant create list.txt", EACCES), exit_failed, older_list, older_found, false},
      // Written in place, a list whose write fails would be cut short.
      {"list in a folder that takes no temporary", job::catalogue,
       at(fault_point::closed_folder, "C:\\", EACCES), "",
       "cant create list.txt: the folder does not allow a temporary file: " +
           std::string(std::strerror(EACCES)) + "\n",
       exit_failed, older_list, older_found, false},
      {"list write fails", job::catalogue, at(fault_point::write, "C:\\list.txt", ENOSPC, 100), "",
       report("cant write list.txt", ENOSPC), exit_failed, older_list, older_found, false},
      {"list close fails", job::catalogue, at(fault_point::close, "C:\\list.txt", EIO), "",
       report("cant write list.txt", EIO), exit_failed, older_list, older_found, false},
      {"list rename fails", job::catalogue, at(fault_point::rename, "C:\\list.txt", EBUSY), "",
       report("cant write list.txt", EBUSY), exit_failed, older_list, older_found, false},
      {"flag cannot be created", job::catalogue, at(fault_point::create, "C:\\lstrdy.flg", EACCES),
       "Error processing list.", "", exit_failed, new_list, older_found, false},
      {"flag write fails", job::catalogue, at(fault_point::write, "C:\\lstrdy.flg", ENOSPC, 4),
       "Error processing list.", "", exit_failed, new_list, older_found, false},
      {"drives.ini cannot be opened", job::catalogue,
       at(fault_point::open_read, "C:\\drives.ini", EACCES), "",
       "cant open drives.ini: " + std::string(std::strerror(EACCES)) +
           "; let the user who runs catlog read it; see catlog --check\n",
       exit_failed, older_list, older_found, false},
      {"drives.ini read fails", job::catalogue, at(fault_point::read, "C:\\drives.ini", EIO, 12),
       "", report("cant read drives.ini", EIO), exit_failed, older_list, older_found, false},
      // A folder that cannot be read is a fact about the tree: reported, and
      // the list is written without it. A failure of the machine is not: the
      // job fails rather than drop songs for no reason the tree shows.
      {"a folder cannot be read", job::catalogue,
       at(fault_point::search_start, "C:\\M\\Sub", EACCES), "", report("C:\\M\\Sub\\", EACCES),
       exit_failed, list_without_sub, older_found, true},
      // Gone between its parent's listing and its opening: moved or removed
      // while the walk ran, which is no reason to drop its songs in silence.
      {"a folder moves during the walk", job::catalogue,
       at(fault_point::search_start, "C:\\M\\Sub", ENOENT), "",
       report("C:\\M\\Sub\\", error_moved_during_walk), exit_failed, list_without_sub, older_found,
       true},
      {"a folder vanishes between its listing and its look", job::catalogue,
       at(fault_point::vanish, "C:\\M\\Sub", 0), "",
       report("C:\\M\\Sub\\", error_moved_during_walk), exit_failed, list_without_sub, older_found,
       true},
      {"no descriptors for a folder", job::catalogue,
       at(fault_point::search_start, "C:\\M\\Sub", EMFILE), "", report("C:\\M\\Sub\\", EMFILE),
       exit_failed, older_list, older_found, false},
      {"a search fails midway", job::catalogue, at(fault_point::search, "C:\\M\\Sub", EIO, 2), "",
       report("C:\\M\\Sub\\", EIO), exit_failed, older_list, older_found, false},
      {"an entry vanishes", job::catalogue, at(fault_point::vanish, "C:\\M\\c.mp3", 0), "", "",
       exit_done,
       "*Available on #songharbor!\r\n"
       "Filename            size  channel \r\n"
       "*------------------------------------------------------------------------------\r\n"
       "a.mp3          1 bytes #SongHarbor first\r\n"
       "b.mp3          2 bytes #SongHarbor\r\n"
       "*Total:2          Files            3 bytes\r\n"
       "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
       "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\r\n",
       older_found, true},

      {"search", job::search, std::nullopt, search_header, "", exit_done, older_list, new_found,
       false},
      {"list cannot be opened", job::search, at(fault_point::open_read, "C:\\list.txt", EACCES),
       search_header + "Not able to open file list.txt\n", "", exit_failed, older_list, older_found,
       false},
      {"list read fails", job::search, at(fault_point::read, "C:\\list.txt", EIO, 20),
       search_header, report("cant read list.txt", EIO), exit_failed, older_list, std::nullopt,
       false},
      {"found.txt cannot be created", job::search, at(fault_point::create, "C:\\found.txt", EACCES),
       search_header, report("cant create found.txt", EACCES), exit_failed, older_list,
       std::nullopt, false},
      {"found.txt in a folder that takes no temporary", job::search,
       at(fault_point::closed_folder, "C:\\", EACCES), search_header,
       "cant create found.txt: the folder does not allow a temporary file: " +
           std::string(std::strerror(EACCES)) + "\n",
       exit_failed, older_list, older_found, false},
      {"found.txt write fails", job::search, at(fault_point::write, "C:\\found.txt", ENOSPC, 30),
       search_header, report("cant write found.txt", ENOSPC), exit_failed, older_list, std::nullopt,
       false},
      {"found.txt close fails", job::search, at(fault_point::close, "C:\\found.txt", EIO),
       search_header, report("cant write found.txt", EIO), exit_failed, older_list, std::nullopt,
       false},
      {"found.txt rename fails", job::search, at(fault_point::rename, "C:\\found.txt", EXDEV),
       search_header, report("cant write found.txt", EXDEV), exit_failed, older_list, std::nullopt,
       false},
  };
  // Each row runs once, and every one of its expectations names the row's label so a failure
  // points at it.
  for (const fault_case& c : cases) {
    std::unique_ptr<memory_file_system> tree = make_tree();
    memory_file_system& fs = *tree;
    // Only one fault is injected per row, so each expected outcome follows from that single fault.
    if (c.fault) fs.inject(*c.fault);
    captured_console con;
    // The pattern *song* and the maximum of 10 match search_header, which is what the search
    // prints first.
    const std::vector<std::string_view> args =
        c.run == job::catalogue ? std::vector<std::string_view>{"-c", "list.txt"}
                                : std::vector<std::string_view>{"-s", "list.txt", "10", "*song*"};
    EXPECT_EQ(catlog_main(args, fs, con), c.status) << c.what;
    // Standard output and standard error are compared whole, so any extra line in either fails the
    // row.
    EXPECT_EQ(con.out_text, c.out) << c.what;
    EXPECT_EQ(con.err_text, c.err) << c.what;
    // Both files are checked after every row, so a catalogue fault must not touch found.txt and a
    // search fault must not touch list.txt.
    EXPECT_EQ(fs.content_of("C:\\list.txt"), c.list) << c.what;
    EXPECT_EQ(fs.content_of("C:\\found.txt"), c.found) << c.what;
    EXPECT_EQ(fs.content_of("C:\\lstrdy.flg"),
              c.flag ? std::optional<std::string>("done        ") : std::nullopt)
        << c.what;
    for (const std::string& name : fs.names_in("C:\\")) {
      EXPECT_EQ(name.find(".catlog"), std::string::npos) << c.what << ": " << name << " left";
    }
  }
}

// Memory that runs out in the walk is reported once, stops the job at once
// (the next path is never searched), and writes nothing.
TEST(DriverFaults, MemoryRunningOutWritesNoList) {
  // Checks that memory running out in the walk gives one report, no list, no flag, and no search
  // of the next path.
  std::unique_ptr<memory_file_system> tree = make_tree();
  memory_file_system& fs = *tree;
  fs.add_text_file("C:\\drives.ini", "[DRIVES]\r\n1=C:\\M\\\r\n2=C:\\N\\\r\n");
  fs.add_file("C:\\N\\n.mp3", 1);
  // The names run from 10000 to 14999 followed by 240 x's and .mp3, which is 249 bytes each. The
  // 5,000 names alone come to 1,245,000 bytes.
  for (int i = 0; i < 5000; ++i) {
    fs.add_file("C:\\M\\" + std::to_string(10000 + i) + std::string(240, 'x') + ".mp3", 1);
  }
  captured_console con;
  const std::vector<std::string_view> args = {"-c", "list.txt"};
  // The budget is 1,048,576 + 4,096 = 1,052,672 bytes, which is below the names' total.
  EXPECT_EQ(catlog_main(args, fs, con, (size_t{1} << 20) + 4096), exit_failed);
  EXPECT_EQ(con.out_text, "");
  // Memory running out is reported once, with ENOMEM, and nothing is printed to standard output.
  EXPECT_EQ(con.err_text, report("Out of memory!", ENOMEM));
  EXPECT_EQ(fs.content_of("C:\\list.txt"), older_list);
  EXPECT_EQ(fs.content_of("C:\\lstrdy.flg"), std::nullopt);
  // The list of searches records every path searched; rfind with a position of 0 is true only when
  // the search begins with C:\N\.
  for (const std::string& search : fs.searches()) {
    EXPECT_NE(search.rfind("C:\\N\\", 0), 0u) << search;
  }
}

}  // namespace
}  // namespace catlog
