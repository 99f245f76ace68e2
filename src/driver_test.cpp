// Not built on Windows: runs the program in a forked child and sets POSIX file modes.
#include "driver.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <regex>
#include <vector>

#include "testing/temp_dir.h"

namespace catlog {
namespace {

using testing::file_exists;
using testing::read_file;
using testing::temp_dir;
using testing::write_file;

// What a finished child reported: its exit status, or -1 when a signal ended it, and the full text
// it wrote to standard output and standard error.
struct run_result {
  int status;
  std::string out;
  std::string err;
};

// Runs the built catlog command in `cwd` with `args`.
run_result run_catlog(const std::string& cwd, const std::vector<std::string>& args) {
  // The child's output goes to files in a separate temporary folder rather than to pipes; the
  // parent reads them only after waitpid, so a pipe buffer that filled up could leave the child
  // blocked and the wait would never end.
  temp_dir capture;
  const std::string out_path = capture / "out";
  const std::string err_path = capture / "err";
  pid_t pid = ::fork();
  if (pid == 0) {
    // Opened in the child after the fork, so the parent keeps none of these descriptors; O_TRUNC
    // starts each run with empty files.
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Any setup failure exits 127 before exec, which a test sees as a wrong status. The chdir
    // makes relative names such as list.txt, drives.ini and found.txt resolve inside `cwd`.
    if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(127);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // argv[0] is the binary's own path. The pointers borrow from `args`, which outlives the exec
    // call. The const_cast only satisfies execv's char* signature, and the trailing nullptr ends
    // the array as execv requires.
    std::vector<char*> argv{const_cast<char*>(CATLOG_BINARY)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(CATLOG_BINARY, argv.data());
    ::_exit(127);
  }
  // The status is read only after waitpid returns, so both capture files are complete when
  // read_file reads them.
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_file(out_path), read_file(err_path)};
}

// The DOS path of a host directory on drive C, which maps to "/".
std::string dos_dir(const std::string& host_dir) {
  // For example, "/tmp/x" becomes "C:/tmp/x/" and then "C:\tmp\x\". The trailing separator makes
  // the entry a folder path, and drive C needs no DOSDRIVE variable because it maps to "/".
  std::string dos = "C:" + host_dir + "/";
  for (char& c : dos) {
    if (c == '/') c = '\\';
  }
  return dos;
}

// A drives.ini in `dir` that scans its empty folder "music".
void scan_empty_folder(const temp_dir& dir) {
  // The folder is created empty, so a catalogue of it has no songs. drives.ini holds the bare path
  // with no "N=" key.
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  write_file(dir / "drives.ini", dos_dir(dir / "music") + "\r\n");
}

// The first line of both the usage error and the help; the help test compares just this prefix.
const std::string usage = "Usage: catlog <-option> <filename> <Max Finds> <search string>\n";

// Each case lacks arguments that its option needs, or has an option that is not known. Whatever it
// prints on standard output, standard error always carries the same hint, and no search result or
// ready flag appears.
TEST(Driver, UsageErrorsWriteNothing) {
  struct usage_case {
    std::vector<std::string> args;
    std::string out;
  };
  // "-c" alone and "-s" without both a count and a pattern are too short, so they print the usage.
  // "-x", "c" without a dash and a lone "-" are not options, so they print "HUH?".
  const std::vector<usage_case> cases = {
      {{}, usage},
      {{"-c"}, usage},
      {{"-s", "list.txt"}, usage},
      {{"-s", "list.txt", "10"}, usage},
      {{"-x", "list.txt"}, "HUH?\n"},
      {{"c", "list.txt"}, "HUH?\n"},
      {{"-", "list.txt"}, "HUH?\n"},
  };
  for (const usage_case& c : cases) {
    temp_dir dir;
    // A readable list is present, so a missing found.txt shows that the argument check stopped the
    // run, not a missing list.
    write_file(dir / "list.txt", "*a list\r\nsong.mp3   1 bytes #SongHarbor\r\n");
    run_result r = run_catlog(dir.path(), c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(r.status, exit_usage_error) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, "Try 'catlog --help'.\n") << what;
    EXPECT_FALSE(file_exists(dir / "found.txt")) << what;
    EXPECT_FALSE(file_exists(dir / "lstrdy.flg")) << what;
  }
}

// All four spellings print the help. drives.ini exists and "list.txt" follows each option, so a
// catalogue could have run; the missing list and flag show that none did.
TEST(Driver, HelpOptionsPrintTheHelpAndTouchNoFile) {
  for (const char* option : {"--help", "-h", "-?", "/?"}) {
    temp_dir dir;
    write_file(dir / "drives.ini", "C:\\\r\n");
    run_result r = run_catlog(dir.path(), {option, "list.txt"});
    EXPECT_EQ(r.status, exit_done) << option;
    EXPECT_EQ(r.err, "") << option;
    EXPECT_EQ(r.out.substr(0, usage.size()), usage) << option;
    // Every subject a new user needs, each with its example where it has one.
    for (const char* topic :
         {"catlog -c list.txt", "catlog -s list.txt 10 '*let it be*'", "--check", "--version",
          "drives.ini", "desc.ini", "lstrdy.flg", "found.txt", "DOSDRIVE_X", "C:\\srv\\music\\",
          "LFN", "Exit status", "  2  a usage error"}) {
      // Substring checks, so the help's wording around each topic may change freely.
      EXPECT_NE(r.out.find(topic), std::string::npos) << option << " lacks " << topic;
    }
    EXPECT_FALSE(file_exists(dir / "list.txt")) << option;
    EXPECT_FALSE(file_exists(dir / "lstrdy.flg")) << option;
  }
}

TEST(Driver, VersionPrintsTheNameAndVersion) {
  temp_dir dir;
  run_result r = run_catlog(dir.path(), {"--version"});
  EXPECT_EQ(r.status, exit_done);
  // regex_match must cover the whole output: exactly two lines, the version as three dotted
  // numbers and then the Unicode line.
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("catlog [0-9]+\\.[0-9]+\\.[0-9]+\nUnicode 15\\.0\\.0\n")))
      << r.out;
  EXPECT_EQ(r.err, "");
}

// An unquoted pattern that the shell expanded arrives as several words; the
// search still runs with the first, and the rest are named in a warning.
TEST(Driver, SearchWarnsAboutArgumentsBeyondThePattern) {
  // `warning` is the exact standard-error text. Its count and its singular or plural wording
  // follow the number of extra words.
  struct extra_case {
    std::vector<std::string> extra;
    std::string warning;
  };
  const std::vector<extra_case> cases = {
      {{}, ""},
      {{"b.mp3"},
       "catlog: 1 argument after the pattern was ignored; the shell may have expanded "
       "the pattern into file names: quote it, as in '*let it be*'.\n"},
      {{"b.mp3", "c.mp3", "d.mp3"},
       "catlog: 3 arguments after the pattern were ignored; the shell may have expanded the "
       "pattern into file names: quote it, as in '*let it be*'.\n"},
  };
  for (const extra_case& c : cases) {
    temp_dir dir;
    // Only a.mp3 matches the pattern "a.mp3*", so found.txt must begin with a.mp3 whatever the
    // extra words name.
    write_file(dir / "list.txt", "a.mp3 1 bytes #SongHarbor\r\nb.mp3 2 bytes #SongHarbor\r\n");
    std::vector<std::string> args = {"-s", "list.txt", "10", "a.mp3*"};
    // The extra words come after the pattern, where a shell's expansion of an unquoted pattern
    // would put them.
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    run_result r = run_catlog(dir.path(), args);
    EXPECT_EQ(r.status, exit_done) << c.extra.size();
    // With no extra words, standard error stays empty.
    EXPECT_EQ(r.err, c.warning);
    EXPECT_EQ(read_file(dir / "found.txt").substr(0, 5), "a.mp3") << c.extra.size();
  }
}

// The check reads the configuration through the real file system, says
// what it found on standard output, and writes no file.
TEST(Driver, CheckExitsOneWhenAPathCannotBeScannedOrATokenIsIgnoredOrNoSongIsFound) {
  // `said` is a substring that --check must print on standard output, with "@" filled in the same
  // way as `drives_ini`.
  struct check_case {
    std::string drives_ini;  // "@" stands for the folder's own path
    int status;
    std::string said;
  };
  // The empty subfolder can be read but holds no song, and the check predicts an empty list. The
  // missing "musik" folder instead predicts that -c fails and keeps the older list. In the last
  // case, one usable path on a line with an ignored host path still exits 1.
  const std::vector<check_case> cases = {
      {"1=C:@/music/\r\n", exit_done, ", folder @/music: can be read\n"},
      {"1=C:@/musik/\r\n", exit_failed, ", folder @/musik: No such file or directory\n"},
      {"1=C:@/music/empty/\r\n", exit_failed,
       "songs: none found; catlog -c writes an empty list\n"},
      {"1=/srv/music/\r\n", exit_failed, "ignores \"/srv/music/\": a host path"},
      {"1=C:@/musik/\r\n", exit_failed,
       "songs: none found; catlog -c fails and keeps the older list\n"},
      {"1=C:@/music/=/srv/music/\r\n", exit_failed, "ignores \"/srv/music/\": a host path"},
  };
  for (const check_case& c : cases) {
    temp_dir dir;
    // Replaces every "@" with the temporary folder's host path. The case tables write paths as
    // "C:@/..." because drive C maps to "/".
    auto fill = [&](std::string text) {
      for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, dir.path());
      return text;
    };
    ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
    write_file(dir / "music/song.mp3", "x");
    ASSERT_EQ(::mkdir((dir / "music/empty").c_str(), 0755), 0);
    write_file(dir / "drives.ini", fill(c.drives_ini));
    run_result r = run_catlog(dir.path(), {"--check"});
    EXPECT_EQ(r.status, c.status) << c.drives_ini;
    // A substring match, so the check's other lines do not matter here.
    EXPECT_NE(r.out.find(fill(c.said)), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
    // --check must create neither the flag nor a list, whatever it found.
    EXPECT_FALSE(file_exists(dir / "lstrdy.flg"));
    EXPECT_FALSE(file_exists(dir / "list.txt"));
  }
}

TEST(Driver, OnlyTheFirstTwoCharactersOfTheOptionCount) {
  // "-C" and "-cat" act like "-c", and the two words after the list name are ignored instead of
  // counting as a usage error.
  for (const char* option : {"-c", "-C", "-cat"}) {
    temp_dir dir;
    scan_empty_folder(dir);
    run_result r = run_catlog(dir.path(), {option, "list.txt", "ignored", "too"});
    EXPECT_EQ(r.status, exit_done) << option << r.err;
    EXPECT_TRUE(file_exists(dir / "list.txt")) << option;
    // The flag holds "done" followed by eight blanks, twelve bytes in all.
    EXPECT_EQ(read_file(dir / "lstrdy.flg"), "done        ") << option;
  }
}

TEST(Driver, EmptyCatalogueWritesTheOwnerWithoutSongs) {
  temp_dir dir;
  scan_empty_folder(dir);
  // With no terminal on standard error, no summary is printed, so both streams stay empty.
  run_result r = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(r.status, exit_done);
  EXPECT_EQ(r.out + r.err, "");
  // Even with no songs, the full frame is written byte for byte with CR LF line ends: the owner
  // lines, the header, the rule, a total of zero and the closing notices.
  EXPECT_EQ(read_file(dir / "list.txt"),
            "*Available on #songharbor!\r\n"
            "Filename            size  channel \r\n"
            "*------------------------------------------------------------------------------\r\n"
            "*Total:0               Files            0 bytes\r\n"
            "*List made by the original #SONGHARBOR script. Accept no substitutes!\r\n"
            "*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 "
            "hours!\r\n");
}

TEST(Driver, FailedListExitsOneAndKeepsTheOlderList) {
  temp_dir dir;
  scan_empty_folder(dir);
  // A folder named list.txt makes creating the list fail. The message carries the system's text
  // for that error.
  ASSERT_EQ(::mkdir((dir / "list.txt").c_str(), 0755), 0);
  run_result r = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(r.status, exit_failed);
  EXPECT_EQ(r.err, "cant create list.txt: Is a directory\n");
  EXPECT_FALSE(file_exists(dir / "lstrdy.flg"));
}

// Root writes in every folder; CI runs this as an ordinary user.
TEST(Driver, OutputInAFolderTakingNoTemporaryIsRefusedAndKeptAsOrdinaryUser) {
  // Root ignores the folder's write permission and could create the temporary, so the refusal
  // would never happen.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write in every folder";
  temp_dir dir;
  scan_empty_folder(dir);
  const std::string older_list = "*an older list\r\nx1 song.mp3\r\n";
  write_file(dir / "list.txt", older_list);
  write_file(dir / "found.txt", "an older result\r\n");
  // A folder without write permission refuses the temporary file. Both jobs fail, and the existing
  // list.txt and found.txt keep their old content byte for byte.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
  // strerror supplies the platform's own wording for EACCES, so the expected text follows the C
  // library in use.
  const std::string refused =
      ": the folder does not allow a temporary file: " + std::string(std::strerror(EACCES)) + "\n";

  run_result r = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(r.status, exit_failed);
  EXPECT_EQ(r.err, "cant create list.txt" + refused);
  EXPECT_EQ(read_file(dir / "list.txt"), older_list);

  r = run_catlog(dir.path(), {"-s", "list.txt", "10", "*song*"});
  EXPECT_EQ(r.status, exit_failed);
  EXPECT_EQ(r.err, "cant create found.txt" + refused);
  EXPECT_EQ(read_file(dir / "found.txt"), "an older result\r\n");
  ::chmod(dir.path().c_str(), 0755);
  EXPECT_FALSE(file_exists(dir / "lstrdy.flg"));
}

TEST(Driver, DescriptionFileThatCannotBeReadFailsTheJob) {
  temp_dir dir;
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  write_file(dir / "music/a.mp3", "x");
  write_file(dir / "drives.ini", dos_dir(dir / "music") + "\r\n");
  // A folder named desc.ini cannot be read as a file, and that failure alone must stop the job
  // with exit 1 before the older list is replaced.
  ASSERT_EQ(::mkdir((dir / "desc.ini").c_str(), 0755), 0);
  const std::string older = "*an older list\r\n";
  write_file(dir / "list.txt", older);
  run_result r = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(r.status, exit_failed);
  EXPECT_EQ(r.err, "cant open desc.ini: Is a directory; make it a text file; see catlog --check\n");
  EXPECT_EQ(read_file(dir / "list.txt"), older);
  EXPECT_FALSE(file_exists(dir / "lstrdy.flg"));
}

TEST(Driver, ADescriptionNeverEndsTheListForItsSearch) {
  temp_dir dir;
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
    write_file(dir / "music/" + std::string(name), "x");
  write_file(dir / "drives.ini", dos_dir(dir / "music") + "\r\n");
  // The reader drops a CR and keeps the byte after it: a byte 26 gets in.
  write_file(dir / "desc.ini", "a.mp3=evil\r\x1a\r\nc.mp3=fine\r\n");
  run_result made = run_catlog(dir.path(), {"-c", "list.txt"});
  ASSERT_EQ(made.status, exit_done) << made.err;
  const std::string list = read_file(dir / "list.txt");
  EXPECT_EQ(list.find('\x1a'), std::string::npos) << list;
  EXPECT_NE(list.find("evil"), std::string::npos) << list;
  // All four songs must be found, including those listed after a.mp3's description, so nothing in
  // a.mp3's line cut the list short.
  run_result found = run_catlog(dir.path(), {"-s", "list.txt", "10", "*.mp3*"});
  ASSERT_EQ(found.status, exit_done) << found.err;
  const std::string result = read_file(dir / "found.txt");
  for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
    EXPECT_NE(result.find(name), std::string::npos) << name << " in " << result;
}

TEST(Driver, MissingConfiguredFoldersAreReportedAndNoneSearchedWritesNoList) {
  temp_dir dir;
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  write_file(dir / "music/a.mp3", "x");
  // `music` exists and `missing` does not. Both are DOS paths on drive C.
  const std::string music = dos_dir(dir / "music"), missing = dos_dir(dir / "missing");
  const std::string not_found = std::string(": ") + std::strerror(ENOENT) + "\n";

  // One of two missing: reported, the list of the other written, exit 1.
  write_file(dir / "drives.ini", "1=" + missing + "=" + music + "\r\n");
  run_result some = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(some.status, exit_failed);
  // The second report names the drives.ini line, the path as written and the host folder it
  // became, each ending with the error text.
  const std::string missing_fix =
      "drives.ini:1: scans \"" + missing + "\", folder " + (dir / "missing") + not_found;
  EXPECT_EQ(some.err, missing + not_found + missing_fix);
  EXPECT_NE(read_file(dir / "list.txt").find("a.mp3"), std::string::npos);
  // One path that could be scanned is enough to write the list and the flag, even though the exit
  // status is 1.
  EXPECT_TRUE(file_exists(dir / "lstrdy.flg"));

  // Not one searched: no list, the older one stays, no flag.
  ASSERT_EQ(::unlink((dir / "lstrdy.flg").c_str()), 0);
  const std::string older = read_file(dir / "list.txt");
  // The second line uses drive Q. The child inherits the test's environment, which sets no
  // DOSDRIVE_Q here, so that drive has no host folder.
  write_file(dir / "drives.ini", "1=" + missing + "\r\nQ:\\MUSIC\\\r\n");
  run_result none = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(none.status, exit_failed);
  // Each path reports its error first, then its drives.ini line, in file order. A last line says
  // that no list is written.
  EXPECT_EQ(none.err, missing + not_found + missing_fix + "Q:\\MUSIC\\" + not_found +
                          "drives.ini:2: scans \"Q:\\MUSIC\\\": drive Q: is not mapped; set "
                          "DOSDRIVE_Q to the host folder it stands for\n"
                          "drives.ini: not one path could be scanned, so no list is written "
                          "and the older one is kept; see catlog --check\n");
  EXPECT_EQ(read_file(dir / "list.txt"), older);
  EXPECT_FALSE(file_exists(dir / "lstrdy.flg"));
}

// `text` (ASCII) as UTF-16, little-endian or big-endian, with or without
// a byte-order mark, as Notepad's "Unicode" and its kin save it.
std::string utf16(std::string_view text, bool big_endian, bool mark) {
  // For example, "1=" with a little-endian mark becomes FF FE 31 00 3D 00. Each byte becomes one
  // 16-bit unit with a zero high byte, which holds only for ASCII.
  std::string bytes = mark ? (big_endian ? "\xFE\xFF" : "\xFF\xFE") : "";
  for (char c : text) {
    bytes += big_endian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

// A new user's mistakes in drives.ini, each of which leaves no path to scan
// as meant: both commands exit 1, and the channel's list stays as it was.
TEST(Driver, ADrivesIniWithoutAUsablePathKeepsTheOlderList) {
  // `job_says` is matched as a substring of -c's standard error. Every case must also point to
  // catlog --check and leave both the list and the flag as they were.
  struct mistake_case {
    const char* what;
    std::string drives_ini;  // "@" stands for the music folder's DOS path
    std::string job_says;    // what -c's line on standard error holds
  };
  const std::vector<mistake_case> cases = {
      {"a plain Linux path", "1=/srv/music/\r\n", "no path to scan (1 token ignored)"},
      {"a byte-order mark before the only path", "\xEF\xBB\xBF@\r\n",
       "no path to scan (1 token ignored)"},
      {"a blank before the drive letter", "1= D:\\\r\n", "no path to scan (1 token ignored)"},
      {"a quoted path", "1=\"@\"\r\n", "no path to scan (1 token ignored)"},
      {"an empty file", "", "no path to scan,"},
      {"only the section line", "[DRIVES]\r\n", "no path to scan,"},
      {"UTF-16 with a byte-order mark", utf16("[DRIVES]\r\n1=@\r\n", false, true),
       "Saved as UTF-16; save it as UTF-8 or ANSI"},
      {"UTF-16 without one", utf16("1=@\r\n", false, false),
       "Saved as UTF-16; save it as UTF-8 or ANSI"},
      {"UTF-16, big-endian", utf16("1=@\r\n", true, false),
       "Saved as UTF-16; save it as UTF-8 or ANSI"},
      {"a trailing blank", "1=@ \r\n", "a blank after the path"},
  };
  const std::string older = "*an older list\r\nx.mp3 1 bytes #SongHarbor\r\n";
  for (const mistake_case& c : cases) {
    temp_dir dir;
    ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
    write_file(dir / "music/song.mp3", "x");
    std::string drives_ini = c.drives_ini;
    const std::string music = dos_dir(dir / "music");
    // "@" becomes the music folder's DOS path with its trailing backslash, so the only mistake is
    // the one the case names.
    for (size_t at; (at = drives_ini.find('@')) != std::string::npos;) {
      drives_ini.replace(at, 1, music);
    }
    write_file(dir / "drives.ini", drives_ini);
    write_file(dir / "list.txt", older);

    // --check runs before the job so the two can be compared on the same drives.ini. Neither run
    // may change list.txt.
    run_result check = run_catlog(dir.path(), {"--check"});
    EXPECT_EQ(check.status, exit_failed) << c.what << "\n" << check.out;
    run_result job = run_catlog(dir.path(), {"-c", "list.txt"});
    EXPECT_EQ(job.status, exit_failed) << c.what;
    EXPECT_NE(job.err.find(c.job_says), std::string::npos) << c.what << ": " << job.err;
    EXPECT_NE(job.err.find("catlog --check"), std::string::npos) << c.what << ": " << job.err;
    EXPECT_EQ(read_file(dir / "list.txt"), older) << c.what;
    EXPECT_FALSE(file_exists(dir / "lstrdy.flg")) << c.what;
  }
}

// The same folder written as meant: the list is made, so the rows above fail
// for their mistake and not for the tree.
TEST(Driver, ADrivesIniWithAUsablePathWritesTheList) {
  // The same tree and folder path as the failing cases, written correctly with a section line and
  // a "1=" key.
  temp_dir dir;
  ASSERT_EQ(::mkdir((dir / "music").c_str(), 0755), 0);
  write_file(dir / "music/song.mp3", "x");
  write_file(dir / "drives.ini", "[DRIVES]\r\n1=" + dos_dir(dir / "music") + "\r\n");
  write_file(dir / "list.txt", "*an older list\r\n");
  EXPECT_EQ(run_catlog(dir.path(), {"--check"}).status, exit_done);
  run_result job = run_catlog(dir.path(), {"-c", "list.txt"});
  EXPECT_EQ(job.status, exit_done) << job.err;
  EXPECT_NE(read_file(dir / "list.txt").find("song.mp3"), std::string::npos);
  EXPECT_EQ(read_file(dir / "lstrdy.flg"), "done        ");
}

// Like atoi, the reader skips leading blanks, takes an optional sign, then digits until the first
// non-digit. With no digit at once, as after "- ", the result is 0. Values beyond the 32-bit range
// clamp to INT32_MAX or INT32_MIN, however many digits follow.
TEST(Driver, MaxFindsIsReadLikeAtoiAndClamped) {
  const std::vector<std::pair<std::string, int32_t>> cases = {
      {"10", 10},
      {"  +7x", 7},
      {"\t-3", -3},
      {"abc", 0},
      {"", 0},
      {"- 5", 0},
      {"2147483647", INT32_MAX},
      {"2147483648", INT32_MAX},
      {"-2147483648", INT32_MIN},
      {"-99999999999999999999", INT32_MIN},
      {"-2147483649", INT32_MIN},
      {"9223372036854775808", INT32_MAX},  // beyond any 64-bit integer, too
      {"18446744073709551617", INT32_MAX},
      {std::string(400, '9'), INT32_MAX},
      {"-" + std::string(400, '9'), INT32_MIN},
      {"007", 7},
  };
  // The text is added to the failure message, so a failing row names its input.
  for (const auto& [text, value] : cases) EXPECT_EQ(parse_max_finds(text), value) << text;
}

}  // namespace
}  // namespace catlog
