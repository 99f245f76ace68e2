/*
 * Tests check_configuration on an in-memory file system built by root_and_music_drives, which maps
 * C: to / and M: to /srv/music, as the expected folders show. Each table case gets a fresh file
 * system, so no case sees another's files. The case writes drives.ini and desc.ini into C:\, runs
 * the check and compares the verdict with one slice of standard output. That slice is either the
 * lines about a numbered line of a file, or the summary lines about a whole file. One test runs
 * the job's own reader and the check on identical trees and requires the same prefixes in the same
 * order.
 */
#include "catalogue/check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/drive_list.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

// /MP3 and /srv/music with a song each, /Locked that cannot be read.
void add_tree(memory_file_system& fs) {
  fs.add_file("C:\\MP3\\a.mp3", 3);
  fs.add_file("C:\\srv\\music\\b.mp3", 4);
  fs.add_dir("C:\\Locked");
  // Makes every read of the folder fail with EACCES, which the expectations show as "Permission
  // denied".
  fs.fail_with("C:\\Locked", EACCES);
}

struct check_result {
  bool ok;
  std::string out;
};

// Everything the check says goes to standard output, so any text on standard error fails the test
// here for every caller.
check_result check(memory_file_system& fs) {
  captured_console con;
  check_result r;
  r.ok = check_configuration(fs, con);
  EXPECT_EQ(con.err_text, "");
  r.out = con.out_text;
  return r;
}

// The lines of `text` about a line of `file`: "file:N: ...".
std::string numbered_lines(const std::string& text, const std::string& file) {
  // Keeps "drives.ini:2: scans ..." but drops "drives.ini: 3 paths ..." and the "songs:" lines:
  // for file "drives.ini", at is 11, and only a digit there marks a numbered line.
  std::istringstream in(text);
  std::string line, kept;
  while (std::getline(in, line)) {
    const size_t at = file.size() + 1;
    if (line.starts_with(file + ":") && line.size() > at && line[at] >= '0' && line[at] <= '9') {
      kept += line + "\n";
    }
  }
  return kept;
}

TEST(Check, SaysWhatEachDriveListTokenLeadsTo) {
  struct drives_case {
    const char* what;
    std::string drives_ini;
    std::string said;  // the numbered drives.ini lines
    bool ok;
  };
  // A verdict can be true with messages: a repeated prefix only duplicates songs. An unmapped
  // drive, a missing folder, a trailing blank, a missing final separator or any ignored token
  // makes it false.
  const std::vector<drives_case> cases = {
      {"a readable folder; the section line is skipped", "[drives]\r\nC:\\MP3\\\r\n",
       "drives.ini:2: scans \"C:\\MP3\\\", folder /MP3: can be read\n", true},
      {"names are matched without regard to case", "c:\\mp3\\\r\n",
       "drives.ini:1: scans \"c:\\mp3\\\", folder /MP3: can be read\n", true},
      {"a mapped drive", "1=M:\\\r\n",
       "drives.ini:1: scans \"M:\\\", folder /srv/music: can be read\n", true},
      {"an unmapped drive", "1=C:\\MP3\\=D:\\MUSIC\\\r\n",
       "drives.ini:1: scans \"C:\\MP3\\\", folder /MP3: can be read\n"
       "drives.ini:1: scans \"D:\\MUSIC\\\": drive D: is not mapped; set DOSDRIVE_D to the host "
       "folder it stands for\n",
       false},
      {"a typo in a folder name", "C:\\MP4\\\r\n",
       "drives.ini:1: scans \"C:\\MP4\\\", folder /MP4: No such file or directory\n", false},
      {"a folder that cannot be read", "C:\\Locked\\\r\n",
       "drives.ini:1: scans \"C:\\Locked\\\", folder /Locked: Permission denied\n", false},
      {"a file instead of a folder", "C:\\MP3\\a.mp3\\\r\n",
       "drives.ini:1: scans \"C:\\MP3\\a.mp3\\\", folder /MP3/a.mp3: Not a directory\n", false},
      {"a host path is ignored", "1=/srv/music/\r\n",
       "drives.ini:1: ignores \"/srv/music/\": a host path; write it as C:\\srv\\music\\\n", false},
      {"a blank before the drive letter, as in 1 = C:\\...", "1 = C:\\MP3\\\r\n",
       "drives.ini:1: ignores \" C:\\MP3\\\": a blank before the drive letter\n", false},
      {"a byte-order mark before the first path",
       "\xEF\xBB\xBF"
       "C:\\MP3\\\r\nM:\\\r\n",
       "drives.ini:1: ignores \"C:\\MP3\\\": a UTF-8 byte-order mark stands before it; save "
       "drives.ini without one\n"
       "drives.ini:2: scans \"M:\\\", folder /srv/music: can be read\n",
       false},
      {"a blank after the path", "C:\\MP3\\ \r\n",
       "drives.ini:1: scans \"C:\\MP3\\ \", folder /MP3: a blank after the path, so it finds only "
       "names that begin with \" \"; remove the blank\n",
       false},
      // Its folder MP3 is then searched as C:\MPMP3\, which holds nothing:
      // the list would be empty.
      {"no final separator", "C:\\MP\r\n",
       "drives.ini:1: scans \"C:\\MP\", folder /: only the entries whose names begin with \"MP\" "
       "(1 now); end a folder with \\ to scan inside it\n",
       false},
      {"a path listed twice", "C:\\MP3\\=C:\\MP3\\\r\nC:\\MP3\\\r\n",
       "drives.ini:1: scans \"C:\\MP3\\\", folder /MP3: can be read\n"
       "drives.ini:1: scans \"C:\\MP3\\\" again (first on line 1), so its songs are listed twice\n"
       "drives.ini:2: scans \"C:\\MP3\\\" again (first on line 1), so its songs are listed twice\n",
       true},
      {"a fault repeats with its path", "D:\\=D:\\\r\n",
       "drives.ini:1: scans \"D:\\\": drive D: is not mapped; set DOSDRIVE_D to the host folder "
       "it stands for\n"
       "drives.ini:1: scans \"D:\\\" again (first on line 1), so its songs are listed twice\n",
       false},
      {"other tokens with a separator; keys and blank lines are quiet",
       "\r\n1=MP3\\=x\r\n[DRIVES] \r\nlast=C:\\MP3\\",
       "drives.ini:2: ignores \"MP3\\\": not a path prefix, whose second character is \":\"\n"
       "drives.ini:4: scans \"C:\\MP3\\\", folder /MP3: can be read\n",
       false},
  };
  // The shared tree gives every case the same folders; only drives.ini changes between cases.
  for (const drives_case& c : cases) {
    memory_file_system fs(root_and_music_drives());
    add_tree(fs);
    fs.add_text_file("C:\\drives.ini", c.drives_ini);
    check_result r = check(fs);
    EXPECT_EQ(numbered_lines(r.out, "drives.ini"), c.said) << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
  }
}

// The check walks each tree as the job does: what the walk reports below a
// prefix is said with it, and only what fails the job fails the check.
TEST(Check, SaysWhatTheWalkFindsBelowAPrefix) {
  struct walk_case {
    const char* what;
    // Adds a second fault beside the skipped name, to show that only the unreadable folder turns
    // the verdict false.
    bool locked;  // C:\W\Sub cannot be read
    std::string said;
    bool ok;
  };
  // The expected lines put the walk's reports right after the prefix's own line, the unreadable
  // folder before the per-folder count of skipped names.
  const std::string scans = "drives.ini:1: scans \"C:\\W\\\", folder /W: can be read\n";
  const std::string skipped =
      "drives.ini:1: below \"C:\\W\\\": C:\\W\\: 1 name skipped, holding a backslash or a "
      "control character\n";
  const std::vector<walk_case> cases = {
      {"a name no DOS folder holds", false, scans + skipped, true},
      {"and a folder that cannot be read", true,
       scans + "drives.ini:1: below \"C:\\W\\\": C:\\W\\Sub\\: Permission denied\n" + skipped,
       false},
  };
  for (const walk_case& c : cases) {
    memory_file_system fs(root_and_music_drives());
    fs.add_file("C:\\W\\a.mp3", 1);
    fs.add_file("C:\\W\\Sub\\b.mp3", 1);
    // A directory entry whose name holds a backslash, which the walk leaves out and reports as one
    // skipped name under C:\W\.
    fs.add_entry("C:\\W", "AC\\DC", 0, attr_directory);
    if (c.locked) fs.fail_with("C:\\W\\Sub", EACCES);
    fs.add_text_file("C:\\drives.ini", "C:\\W\\\r\n");
    check_result r = check(fs);
    EXPECT_EQ(numbered_lines(r.out, "drives.ini"), c.said) << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
  }
}

// The check must read drives.ini exactly as the job does: whatever the job
// searches, the check says it scans, in the same order.
TEST(Check, NamesTheSamePrefixesTheJobScans) {
  // Covers the job's reading rules in one file. The exact "[DRIVES]" is skipped, "[drives] " is
  // not but holds no path. Empty tokens from "==" vanish, and " = C:\A\" is ignored for its blank.
  // The mid-file byte-order mark hides its C:\B\. A lone CR does not end a line, so "c:\a\" is
  // still found. The expected list shows nothing after the 0x1A byte is scanned.
  const std::string drives_ini =
      "[DRIVES]\r\n[drives] \r\n1=C:\\A\\==C:\\B\\=\r\n = C:\\A\\\r\nC:\\A\\ \r\n"
      "\xEF\xBB\xBF"
      "C:\\B\\\r\n\r\nQ:\\nowhere\\=D:\r\nline=with\rCR=c:\\a\\\r\n"
      "\x1A"
      "C:\\after\\eof\\\r\n";
  auto make = [&] {
    auto fs = std::make_unique<memory_file_system>(root_and_music_drives());
    fs->add_file("C:\\A\\a.mp3", 1);
    fs->add_dir("C:\\B");
    fs->add_text_file("C:\\drives.ini", drives_ini);
    return fs;
  };
  auto job_fs = make();
  catalogue cat;
  captured_console job_con;
  process_inf(cat, *job_fs, job_con);
  std::vector<std::string> job_scans;
  for (const std::string& search : job_fs->searches()) {
    // The job searches a prefix with "*.*" appended, as parts_of does in the check; cutting those
    // three characters gives back the prefix for comparison.
    ASSERT_TRUE(search.ends_with("*.*")) << search;
    job_scans.push_back(search.substr(0, search.size() - 3));
  }

  auto check_fs = make();
  check_result r = check(*check_fs);
  std::vector<std::string> check_scans;
  // Matches the three shapes a scans line takes: a readable folder (", folder "), a fault with no
  // folder (": ") and a repeat (" again"). The lazy group stops at the first closing quote before
  // one of them, so a prefix ending in a blank is kept whole.
  const std::regex scans(R"re(drives\.ini:\d+: scans "(.*?)"(, folder |: | again))re");
  std::istringstream in(r.out);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, scans)) check_scans.push_back(m[1]);
  }
  EXPECT_EQ(check_scans, job_scans) << r.out;
  EXPECT_EQ(check_scans, (std::vector<std::string>{"C:\\A\\", "C:\\B\\", "C:\\A\\ ",
                                                   "Q:\\nowhere\\", "D:", "c:\\a\\"}));
}

TEST(Check, SaysWhenAFileCannotBeUsedAndSumsUp) {
  struct file_case {
    const char* what;
    std::optional<std::string> drives_ini, desc_ini;
    std::string unnumbered;  // the lines about a whole file
    bool ok;
  };
  const std::vector<file_case> cases = {
      {"no drives.ini: the job fails", std::nullopt, "x.mp3=y\r\n",
       "drives.ini: cannot be opened: No such file or directory; catlog looks for it in the "
       "working folder: /drives.ini; catlog -c fails and keeps the older list\n"
       "desc.ini: 1 key, 0 never matching, 0 given again\n",
       false},
      {"an empty drives.ini, no desc.ini: the job fails", "", std::nullopt,
       "drives.ini: no path to scan; catlog -c fails and keeps the older list\n"
       "desc.ini: not found; no song gets a description\n",
       false},
      {"counts", "C:\\MP3\\=C:\\MP3\\=C:\\MP4\\=/x/\r\n", "x.mp3=1\r\nx.mp3=2\r\nX.mp3=3\r\n",
       "drives.ini: 3 paths to scan, 1 with a fault; 1 ignored\n"
       "desc.ini: 3 keys, 1 never matching, 1 given again\n",
       false},
      {"a key in one normalization form can match", "C:\\MP3\\\r\n", "été.mp3=1\r\nÉté.mp3=2\r\n",
       "drives.ini: 1 path to scan, 0 with a fault; 0 ignored\n"
       "desc.ini: 2 keys, 1 never matching, 0 given again\n",
       true},
  };
  for (const file_case& c : cases) {
    memory_file_system fs(root_and_music_drives());
    add_tree(fs);
    if (c.drives_ini) fs.add_text_file("C:\\drives.ini", *c.drives_ini);
    if (c.desc_ini) fs.add_text_file("C:\\desc.ini", *c.desc_ini);
    check_result r = check(fs);
    std::string unnumbered;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);) {
      // Summary lines are the ones with a blank right after the file name's colon, the complement
      // of numbered_lines.
      if (line.starts_with("drives.ini: ") || line.starts_with("desc.ini: ")) {
        unnumbered += line + "\n";
      }
    }
    EXPECT_EQ(unnumbered, c.unnumbered) << c.what;
    EXPECT_EQ(r.ok, c.ok) << c.what;
  }
}

TEST(Check, FindsDescriptionKeysThatNeverMatchOrRepeat) {
  // 1100 characters of description push the line past the 1023-character pieces, so it is read in
  // several pieces.
  const std::string long_line = "long.mp3=" + std::string(1100, 'x') + "\r\n";
  const std::string desc_ini =
      "beatles.mp3=Live at the club\r\n"
      "Beatles.mp3=capitals\r\n"
      "beatles.mp3 =blank before the equals sign\r\n"
      "beatles.mp3\r\n"
      "beatles.mp3==a description that begins with =\r\n"
      "\r\n"
      "cover.jpg=no song\r\n"
      "=empty key\r\n"
      "music\\a.mp3=separator\r\n"
      "\xEF\xBB\xBF"
      "x.mp3=mark\r\n" +
      long_line +
      "x.mp3=the first x.mp3 above never matched\r\n"
      "Y.MP3 =two faults\r\n"
      "beatles.mp3=last, without a line end";
  memory_file_system fs(root_and_music_drives());
  add_tree(fs);
  fs.add_text_file("C:\\drives.ini", "C:\\MP3\\\r\n");
  fs.add_text_file("C:\\desc.ini", desc_ini);
  check_result r = check(fs);
  EXPECT_EQ(numbered_lines(r.out, "desc.ini"),
            "desc.ini:2: key \"Beatles.mp3\" never matches: capital letters (titles are in lower "
            "case: write it as \"beatles.mp3\")\n"
            "desc.ini:3: key \"beatles.mp3 \" never matches: a blank before \"=\"\n"
            "desc.ini:4: \"beatles.mp3\" has no \"=\", so it never matches\n"
            "desc.ini:5: key \"beatles.mp3\" given again (first on line 1); only the first "
            "description is used\n"
            "desc.ini:7: key \"cover.jpg\" never matches: no \".mp3\" in it, so it names no song\n"
            "desc.ini:8: key \"\" never matches: it is empty\n"
            "desc.ini:9: key \"music\\a.mp3\" never matches: a file name holds no \\ or /\n"
            "desc.ini:10: key \"x.mp3\" never matches: a UTF-8 byte-order mark stands "
            "before it\n"
            "desc.ini:11: longer than 1023 characters; its description is cut there, and the rest "
            "is read as lines of their own\n"
            "desc.ini:13: key \"Y.MP3 \" never matches: capital letters (titles are in lower "
            "case: write it as \"y.mp3 \"); a blank before \"=\"\n"
            "desc.ini:14: key \"beatles.mp3\" given again (first on line 1); only the first "
            "description is used\n");
  // Description faults are reported but leave the verdict true.
  EXPECT_TRUE(r.ok);
}

// Titles are file names in lower case in every script, in the form their
// names were stored in: a key in another letter case never matches, and a key
// whose composed and decomposed forms differ matches only names stored in
// its own form.
TEST(Check, NamesKeysInAnotherLetterCaseOrNormalizationForm) {
  struct key_case {
    const char* what;
    std::string line;
    // The expected messages show the title as this name in lower case, kept in whatever
    // normalization form it was stored in.
    std::string song;  // the one file name in the scanned folder
    std::string said;  // after "desc.ini:1: "
  };
  const std::string other_bytes = " form, other bytes for the same letters; write the key as ";
  // An empty said means no numbered line at all. Examples are a key already in the song's form, a
  // key with no song in any form, text with one form only, and bytes that are no UTF-8, which have
  // no form to compare.
  const std::vector<key_case> cases = {
      {"capital letters in any script", "ÉTÉ INDIEN.MP3=x", "été indien.mp3",
       "key \"ÉTÉ INDIEN.MP3\" never matches: capital letters (titles are in lower case: "
       "write it as \"été indien.mp3\")"},
      {"a Kelvin sign lowers to k", "\u212A.mp3=x", "k.mp3",
       "key \"\u212A.mp3\" never matches: capital letters (titles are in lower case: write it "
       "as \"k.mp3\")"},
      {"bytes that are no UTF-8 are kept", "\xC4RGER.mp3=x", "a.mp3",
       "key \"\xC4RGER.mp3\" never matches: capital letters (titles are in lower case: write "
       "it as \"\xC4rger.mp3\")"},
      {"a byte-order mark that begins the file is skipped",
       "\xEF\xBB\xBF"
       "Été.mp3=x",
       "été.mp3",
       "key \"Été.mp3\" never matches: capital letters (titles are in lower case: write it as "
       "\"été.mp3\")"},
      {"a composed key, a song stored decomposed", "été indien.mp3=x", "E\u0301TE\u0301 INDIEN.MP3",
       "key \"été indien.mp3\" matches no song: the song \"e\u0301te\u0301 indien.mp3\" is "
       "stored in decomposed" +
           other_bytes + "\"e\u0301te\u0301 indien.mp3\""},
      {"a decomposed key, a song stored composed", "bjo\u0308rk.mp3=x", "Björk.mp3",
       "key \"bjo\u0308rk.mp3\" matches no song: the song \"björk.mp3\" is stored in composed" +
           other_bytes + "\"björk.mp3\""},
      {"a song stored partly composed", "été.mp3=x", "e\u0301té.mp3",
       "key \"été.mp3\" matches no song: the song \"e\u0301té.mp3\" is stored in partly "
       "composed" +
           other_bytes + "\"e\u0301té.mp3\""},
      {"the key in the song's own form", "été indien.mp3=x", "été indien.mp3", ""},
      {"no song of that name in any form", "été.mp3=x", "ete.mp3", ""},
      {"one form only", "東京事変 ß ⱥ φωσ.mp3=x", "a.mp3", ""},
      {"no UTF-8, no form", "\xE9t\xE9.mp3=x", "\xE9T\xE9.mp3", ""},
  };
  for (const key_case& c : cases) {
    memory_file_system fs(root_and_music_drives());
    // Only this one song is scanned, so a form mismatch can name it in the message.
    fs.add_file("C:\\songs\\" + c.song, 1);
    fs.add_text_file("C:\\drives.ini", "C:\\songs\\\r\n");
    fs.add_text_file("C:\\desc.ini", c.line + "\r\n");
    EXPECT_EQ(numbered_lines(check(fs).out, "desc.ini"),
              c.said.empty() ? "" : "desc.ini:1: " + c.said + "\n")
        << c.what;
  }
}

}  // namespace
}  // namespace catlog
