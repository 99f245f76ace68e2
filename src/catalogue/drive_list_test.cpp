/*
 * Tests process_inf against an in-memory file system. Each case writes a drives.ini, runs the
 * whole job through a captured console, and checks the searches made, the error text, the outcome
 * and the titles left in the owner's song chain. Table-driven tests cover how tokens become search
 * patterns and how prefixes that cannot be searched are reported. Single tests cover a prefix
 * listed twice, an unreadable desc.ini, a missing drives.ini and an over-long line.
 */
#include "catalogue/drive_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

using strings = std::vector<std::string>;

// What one run leaves: the outcome, the titles in the order of the owner's song chain, and
// everything written to the error stream.
struct run_result {
  scan_outcome outcome;
  strings titles;
  std::string err;
};

// Titles stay empty when the catalogue ends with no firstperson, so a run that stops early still
// gives a result to compare.
run_result run(file_system& fs, catalogue& cat) {
  captured_console con;
  run_result r;
  r.outcome = process_inf(cat, fs, con);
  if (cat.firstperson) {
    for (const song* s = cat.firstperson->firstsong; s; s = s->next)
      r.titles.emplace_back(s->title);
  }
  r.err = con.err_text;
  return r;
}

// Builds the expected line for a prefix whose search failed: the message, a colon, the C library's
// text for `error`, and a newline.
std::string report(std::string_view message, int error) {
  return std::string(message) + ": " + std::strerror(error) + "\n";
}

TEST(ProcessInf, ScansEveryTokenWhoseSecondCharacterIsAColon) {
  struct drives_case {
    const char* what;
    std::string drives_ini;
    strings searches;
    scan_outcome outcome = scan_outcome::complete;
  };
  // Without a prefix, or with none searched as meant, no list is written.
  const scan_outcome none = scan_outcome::failed;
  const std::vector<drives_case> cases = {
      {"example file",
       "[DRIVES]\n1=C:\\MP3\\=D:\\\nE:\\MUSIC\\\n",
       {"C:\\MP3\\*.*", "D:\\*.*", "E:\\MUSIC\\*.*"}},
      {"section line in lower case", "[drives]\n", {}, none},
      {"section line with a blank is a token", "[DRIVES] \n", {}, none},
      {"runs of = and = at both ends", "==C:\\A\\===C:\\B\\==\n", {"C:\\A\\*.*", "C:\\B\\*.*"}},
      {"a leading blank", " C:\\A\\\n", {}, none},
      {"a trailing blank is kept, and is a mistake", "C:\\A\\ \n", {"C:\\A\\ *.*"}, none},
      {"bare drive", "C:\n", {"C:*.*"}},
      // C:\MP3 is found by "MP3*.*" and searched under the joined name.
      {"no final backslash", "C:\\MP3\n", {"C:\\MP3*.*", "C:\\MP3MP3\\*.*"}},
      {"no colon as second character", "1=CC:\\A\\=x\n", {}, none},
      {"blank lines do not stop reading", "\n\nC:\\A\\\n", {"C:\\A\\*.*"}},
      {"CR LF line ends", "[DRIVES]\r\nC:\\A\\\r\n", {"C:\\A\\*.*"}},
      {"last line without a line end", "C:\\A\\\nC:\\B\\", {"C:\\A\\*.*", "C:\\B\\*.*"}},
      {"empty file", "", {}, none},
  };
  for (const drives_case& c : cases) {
    drive_map map;
    // Drives C to E map to the host folders /C, /D and /E; any other letter has no host folder.
    map.root_of = [](char drive) -> std::optional<std::string> {
      if (drive < 'C' || drive > 'E') return std::nullopt;
      return "/" + std::string(1, drive);
    };
    // drives.ini is read from the working directory, which is drive C here, so the file added
    // below is found.
    map.working_directory = "/C";
    memory_file_system fs(map);
    // Every prefix of the cases exists.
    for (const char* dir : {"C:\\MP3", "D:\\D", "E:\\MUSIC", "C:\\A", "C:\\B", "C:\\A "})
      fs.add_dir(dir);
    fs.add_text_file("C:\\drives.ini", c.drives_ini);
    catalogue cat;
    run_result r = run(fs, cat);
    EXPECT_EQ(fs.searches(), c.searches) << c.what;
    // Any error text must come with an outcome other than complete, so the trailing-blank case,
    // though it is searched, must both report and fail.
    EXPECT_EQ(r.err.empty(), c.outcome == scan_outcome::complete) << c.what << r.err;
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
  }
}

TEST(ProcessInf, ReportsConfiguredPathsThatCannotBeSearched) {
  struct missing_case {
    const char* what;
    std::string drives_ini;
    std::string err;
    scan_outcome outcome;
    strings titles;
  };
  // Today's report of a prefix, then the check's line about it, which names the
  // fix: the variable to set, or the host folder that was looked for.
  auto missing = [](const char* line) {
    return report("C:\\MISSING\\", ENOENT) + "drives.ini:" + line +
           ": scans \"C:\\MISSING\\\", folder /MISSING: " + std::strerror(ENOENT) + "\n";
  };
  // Q: has no host folder here, so the check's line names DOSDRIVE_Q as the fix.
  auto unmapped = [](const char* line, const char* prefix) {
    return report(prefix, ENOENT) + "drives.ini:" + line + ": scans \"" + prefix +
           "\": drive Q: is not mapped; set DOSDRIVE_Q to the host folder it stands for\n";
  };
  // One failing prefix beside a working one leaves the outcome incomplete with m.mp3 listed. A
  // name pattern that matches nothing still counts as searched, so even on its own it completes
  // without a word.
  const std::vector<missing_case> cases = {
      {"unmapped drive",
       "Q:\\X\\=C:\\M\\\n",
       unmapped("1", "Q:\\X\\"),
       scan_outcome::incomplete,
       {"m.mp3"}},
      {"missing folder",
       "C:\\M\\\nC:\\MISSING\\\n",
       missing("2"),
       scan_outcome::incomplete,
       {"m.mp3"}},
      {"a file, not a folder",
       "C:\\M\\m.mp3\\=C:\\M\\\n",
       report("C:\\M\\m.mp3\\", ENOTDIR) + "drives.ini:1: scans \"C:\\M\\m.mp3\\\", folder " +
           "/M/m.mp3: " + std::strerror(ENOTDIR) + "\n",
       scan_outcome::incomplete,
       {"m.mp3"}},
      {"name pattern in a missing folder",
       "C:\\NOPE\\MP3\nC:\\M\\\n",
       report("C:\\NOPE\\MP3", ENOENT) +
           "drives.ini:1: scans \"C:\\NOPE\\MP3\", folder /NOPE: " + std::strerror(ENOENT) + "\n",
       scan_outcome::incomplete,
       {"m.mp3"}},
      {"name pattern that matches nothing",
       "C:\\ZZZ\nC:\\M\\\n",
       "",
       scan_outcome::complete,
       {"m.mp3"}},
      {"only a name pattern that matches nothing", "C:\\ZZZ\n", "", scan_outcome::complete, {}},
      {"no prefix at all: the older list stays",
       "[DRIVES]\n",
       "drives.ini: no path to scan, so no list is written and the older one is kept; see "
       "catlog --check\n",
       scan_outcome::failed,
       {}},
      {"not one prefix searched",
       "Q:\\\nC:\\MISSING\\\nC:\\L\\\n",
       unmapped("1", "Q:\\") + missing("2") + report("C:\\L\\", EACCES) +
           "drives.ini:3: scans \"C:\\L\\\", folder /L: " + error_text(EACCES) +
           "\n"
           "drives.ini: not one path could be scanned, so no list is written and the older one "
           "is kept; see catlog --check\n",
       scan_outcome::failed,
       {}},
      {"a blank after the only prefix",
       "C:\\M\\ \n",
       "drives.ini:1: scans \"C:\\M\\ \", folder /M: a blank after the path, so it finds only "
       "names that begin with \" \"; remove the blank\n"
       "drives.ini: not one path could be scanned, so no list is written and the older one is "
       "kept; see catlog --check\n",
       scan_outcome::failed,
       {}},
  };
  for (const missing_case& c : cases) {
    memory_file_system fs;
    fs.add_file("C:\\M\\m.mp3", 1);
    fs.add_file("C:\\L\\l.mp3", 1);
    // Searches of C:\L fail with EACCES, so l.mp3 is never listed in any case.
    fs.fail_with("C:\\L", EACCES);
    fs.add_text_file("C:\\drives.ini", c.drives_ini);
    catalogue cat;
    run_result r = run(fs, cat);
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    EXPECT_EQ(r.titles, c.titles) << c.what;
  }
}

TEST(ProcessInf, ListsTheSongsOfAPathListedTwiceTwiceAndSetsTheOwner) {
  memory_file_system fs;
  fs.add_text_file("C:\\drives.ini", "[DRIVES]\n1=C:\\M\\\n2=C:\\M\\\n");
  fs.add_file("C:\\M\\a.mp3", 10);
  fs.add_text_file("C:\\desc.ini", "a.mp3=described\r\n");
  catalogue cat;
  run_result r = run(fs, cat);
  EXPECT_EQ(r.titles, (strings{"a.mp3", "a.mp3"}));
  ASSERT_NE(cat.script, nullptr);
  ASSERT_NE(cat.firstperson, nullptr);
  EXPECT_EQ(cat.script->person, cat.firstperson);
  // Both songs have their description, and the checksum counts it.
  for (const song* s = cat.firstperson->firstsong; s; s = s->next)
    EXPECT_EQ(s->description, "described\n");
  // The checksum recomputed from the owner alone must match the value stored from the threaded sum
  // over in_order.
  EXPECT_EQ(cat.firstperson->checksum, static_cast<int32_t>(chksum(*cat.firstperson)));
}

TEST(ProcessInf, FailsWhenDescIniExistsButCannotBeOpened) {
  memory_file_system fs;
  fs.add_text_file("C:\\drives.ini", "C:\\M\\\n");
  fs.add_file("C:\\M\\a.mp3", 10);
  fs.add_text_file("C:\\desc.ini", "a.mp3=x\n");
  // desc.ini exists but cannot be opened, and that fails the job even though the scan itself
  // completed.
  fs.fail_with("C:\\desc.ini", EACCES);
  catalogue cat;
  run_result r = run(fs, cat);
  EXPECT_EQ(r.err, "cant open desc.ini: " + std::string(std::strerror(EACCES)) +
                       "; let the user who runs catlog read it; see catlog --check\n");
  EXPECT_EQ(r.outcome, scan_outcome::failed);
}

// A drives.ini that cannot be opened or read is a row of the driver's fault
// table (driver_fault_test.cpp); a missing one is not a fault to inject.
TEST(ProcessInf, StopsWithoutAListWhenDrivesIniIsMissing) {
  // An empty file system: the report gives the full path looked for in the working folder, here
  // the root.
  memory_file_system missing;
  catalogue cat;
  run_result r = run(missing, cat);
  EXPECT_EQ(r.err, "cant open drives.ini: " + std::string(std::strerror(ENOENT)) +
                       "; catlog looks for it in the working folder: /drives.ini; see catlog "
                       "--check\n");
  EXPECT_EQ(r.outcome, scan_outcome::failed);
}

TEST(ProcessInf, CarriesAnIncompleteScanThroughTheRestOfTheFile) {
  // This is one character over the 1020 named in the expected report; its second character is a
  // colon, so it is still taken as a prefix.
  const std::string too_long = "C:" + std::string(1019, 'x');  // 1021 characters
  memory_file_system fs;
  // The first line holds a locked prefix and a good one, the second the over-long token, and the
  // third another good prefix, so reading must go on past both faults.
  fs.add_text_file("C:\\drives.ini", "C:\\L\\=C:\\M\\\n" + too_long + "\nC:\\N\\\n");
  fs.add_file("C:\\L\\locked.mp3", 1);
  fs.fail_with("C:\\L", EACCES);
  fs.add_file("C:\\M\\m.mp3", 2);
  fs.add_file("C:\\N\\n.mp3", 3);
  catalogue cat;
  run_result r = run(fs, cat);
  EXPECT_EQ(r.err, report("C:\\L\\", EACCES) +
                       "drives.ini:1: scans \"C:\\L\\\", folder /L: " + error_text(EACCES) + "\n" +
                       report(too_long, ENAMETOOLONG) + "drives.ini:2: scans \"" + too_long +
                       "\": longer than 1020 characters, so it is not scanned\n");
  EXPECT_EQ(r.outcome, scan_outcome::incomplete);
  EXPECT_EQ(r.titles, (strings{"m.mp3", "n.mp3"}));  // sorted
  EXPECT_EQ(cat.script->person, cat.firstperson);
}

}  // namespace
}  // namespace catlog
