// --check and -c over one table of configuration mistakes: they must agree on
// the exit status, on the prefix or file they name and on the fix, since
// both read the configuration through one reader and one diagnosis.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "platform/errors.h"
#include "platform/host_advice.h"
#include "testing/memory_file_system.h"

namespace catlog {
namespace {

const std::string older_list = "*an older list\r\n";

// C: is the host root, M: is /srv/music; nothing else is mapped. /MP3 holds
// a song.
std::unique_ptr<memory_file_system> make_tree() {
  auto fs = std::make_unique<memory_file_system>(root_and_music_drives());
  fs->add_file("C:\\MP3\\a.mp3", 3);
  fs->add_file("C:\\srv\\music\\b.mp3", 4);
  fs->add_text_file("C:\\list.txt", older_list);
  return fs;
}

std::string utf16le(std::string_view text) {
  std::string bytes;
  for (char c : text) bytes += std::string{c, '\0'};
  return bytes;
}

struct job_run {
  int status;
  std::string said;  // --check: standard output; -c: standard error
  std::optional<std::string> list;
};

job_run run(memory_file_system& fs, std::vector<std::string_view> args) {
  captured_console con;
  job_run r;
  r.status = catlog_main(args, fs, con);
  r.said = args[0] == "--check" ? con.out_text : con.err_text;
  r.list = fs.content_of("C:\\list.txt");
  return r;
}

TEST(ConfigurationMistakes, CheckAndCatalogueAgreeOnEveryRow) {
  using setup = std::function<void(memory_file_system&)>;
  struct mistake_case {
    const char* what;
    std::optional<std::string> drives_ini;  // nullopt: no file
    std::optional<std::string> desc_ini;
    setup more;  // faults and odd entries
    int status;
    bool list_kept;     // no list written: the older one stays
    std::string names;  // the prefix or file both name
    std::string fix;    // what both say to do
  };
  const setup nothing = [](memory_file_system&) {};
  const std::vector<mistake_case> cases = {
      {"sound", "[DRIVES]\r\n1=C:\\MP3\\=M:\\\r\n", "a.mp3=x\r\n", nothing, exit_done, false, "",
       ""},
      {"an unmapped drive", "1=C:\\MP3\\=D:\\MUSIC\\\r\n", std::nullopt, nothing, exit_failed,
       false, "scans \"D:\\MUSIC\\\"", "set DOSDRIVE_D to the host folder it stands for"},
      {"an unmapped drive, with Windows' advice", "1=C:\\MP3\\=D:\\MUSIC\\\r\n", std::nullopt,
       [](memory_file_system& fs) { fs.use_advice(windows_advice()); }, exit_failed, false,
       "scans \"D:\\MUSIC\\\"", "drive D: does not exist; connect it, or give a folder its letter"},
      {"a typo in a folder name", "C:\\MP4\\\r\n", std::nullopt, nothing, exit_failed, true,
       "scans \"C:\\MP4\\\"", "folder /MP4: No such file or directory"},
      {"a folder that cannot be read", "C:\\MP3\\=C:\\Locked\\\r\n", std::nullopt,
       [](memory_file_system& fs) {
         fs.add_dir("C:\\Locked");
         fs.fail_with("C:\\Locked", EACCES);
       },
       exit_failed, false, "scans \"C:\\Locked\\\"", "folder /Locked: Permission denied"},
      {"a prefix too long to search", "C:\\MP3\\\r\nC:\\" + std::string(1017, 'x') + "\\\r\n",
       std::nullopt, nothing, exit_failed, false, "scans \"C:\\xxxx",
       ": longer than 1020 characters, so it is not scanned"},
      {"a blank after the path", "C:\\MP3\\ \r\n", std::nullopt, nothing, exit_failed, true,
       "scans \"C:\\MP3\\ \"", "a blank after the path, so it finds only names that begin with"},
      {"no drives.ini", std::nullopt, std::nullopt, nothing, exit_failed, true, "drives.ini",
       "No such file or directory; catlog looks for it in the working folder: /drives.ini"},
      {"drives.ini may not be read", "C:\\MP3\\\r\n", std::nullopt,
       [](memory_file_system& fs) { fs.fail_with("C:\\drives.ini", EACCES); }, exit_failed, true,
       "drives.ini", "Permission denied; let the user who runs catlog read it"},
      {"drives.ini is a FIFO", "C:\\MP3\\\r\n", std::nullopt,
       [](memory_file_system& fs) { fs.fail_with("C:\\drives.ini", error_not_regular_file); },
       exit_failed, true, "drives.ini", "Not a regular file; make it a text file"},
      {"drives.ini is a folder", std::nullopt, std::nullopt,
       [](memory_file_system& fs) { fs.add_dir("C:\\drives.ini"); }, exit_failed, true,
       "drives.ini", "Is a directory; make it a text file"},
      {"drives.ini in UTF-16", "\xFF\xFE" + utf16le("C:\\MP3\\\r\n"), std::nullopt, nothing,
       exit_failed, true, "drives.ini", "Saved as UTF-16; save it as UTF-8 or ANSI"},
      {"an empty drives.ini", "", std::nullopt, nothing, exit_failed, true, "drives.ini",
       "no path to scan"},
      {"only a host path", "1=/srv/music/\r\n", std::nullopt, nothing, exit_failed, true,
       "drives.ini", "no path to scan"},
      {"desc.ini is a folder", "C:\\MP3\\\r\n", std::nullopt,
       [](memory_file_system& fs) { fs.add_dir("C:\\desc.ini"); }, exit_failed, true, "desc.ini",
       "Is a directory; make it a text file"},
      {"desc.ini may not be read", "C:\\MP3\\\r\n", "a.mp3=x\r\n",
       [](memory_file_system& fs) { fs.fail_with("C:\\desc.ini", EACCES); }, exit_failed, true,
       "desc.ini", "Permission denied; let the user who runs catlog read it"},
      {"desc.ini in UTF-16 without a byte-order mark", "C:\\MP3\\\r\n", utf16le("a.mp3=x\r\n"),
       nothing, exit_failed, true, "desc.ini", "Saved as UTF-16; save it as UTF-8 or ANSI"},
  };
  for (const mistake_case& c : cases) {
    auto make = [&] {
      std::unique_ptr<memory_file_system> fs = make_tree();
      if (c.drives_ini) fs->add_text_file("C:\\drives.ini", *c.drives_ini);
      if (c.desc_ini) fs->add_text_file("C:\\desc.ini", *c.desc_ini);
      c.more(*fs);
      return fs;
    };
    auto check_fs = make();
    const job_run check = run(*check_fs, {"--check"});
    auto job_fs = make();
    const job_run job = run(*job_fs, {"-c", "list.txt"});

    EXPECT_EQ(check.status, c.status) << c.what << "\n" << check.said;
    EXPECT_EQ(job.status, c.status) << c.what << "\n" << job.said;
    EXPECT_EQ(check.list, older_list) << c.what;
    if (c.status == exit_done) {
      EXPECT_EQ(job.said, "") << c.what;
      EXPECT_NE(job.list, older_list) << c.what;
      continue;
    }
    EXPECT_EQ(job.list == older_list, c.list_kept) << c.what;
    EXPECT_EQ(job_fs->content_of("C:\\lstrdy.flg").has_value(), !c.list_kept) << c.what;
    for (const job_run* r : {&check, &job}) {
      EXPECT_NE(r->said.find(c.names), std::string::npos) << c.what << "\n" << r->said;
      EXPECT_NE(r->said.find(c.fix), std::string::npos) << c.what << "\n" << r->said;
      EXPECT_EQ(r->said.find("Unknown error"), std::string::npos) << c.what << "\n" << r->said;
    }
    // Without a new list, a person is told where to look further.
    if (c.list_kept) {
      EXPECT_NE(job.said.find("catlog --check"), std::string::npos) << c.what << "\n" << job.said;
    }
  }
}

// The line reader cuts a line longer than 1,023 characters into pieces, each
// read as a line of its own, so a piece that begins with a drive letter is
// scanned. --check names the line and its pieces; -c warns once per line.
TEST(ConfigurationMistakes, ALineTooLongIsNamedWithItsPieces) {
  const std::string first = "1=C:\\MP3\\=" + std::string(1013, 'x');  // 1,023 characters
  const std::string second = "M:\\";
  auto fs = make_tree();
  fs->add_text_file("C:\\drives.ini", "[DRIVES]\r\n" + first + second + "\r\nC:\\MP3\\\r\n");
  const job_run check = run(*fs, {"--check"});
  EXPECT_NE(check.said.find("drives.ini:2: longer than 1023 characters, so it is read as 2 "
                            "lines: \"" +
                            first + "\", \"" + second + "\"\n"),
            std::string::npos)
      << check.said;
  EXPECT_NE(check.said.find("drives.ini:2: scans \"M:\\\", folder /srv/music: can be read\n"),
            std::string::npos)
      << check.said;

  const job_run job = run(*fs, {"-c", "list.txt"});
  EXPECT_EQ(job.said,
            "drives.ini:2: longer than 1023 characters, so it is read as 2 lines; see catlog "
            "--check\n");
  EXPECT_EQ(job.status, exit_done);
  ASSERT_TRUE(job.list);
  EXPECT_NE(job.list->find("b.mp3"), std::string::npos) << "the second piece is scanned";
}

// A result line keeps 62 columns, and every song line puts its size after a
// name column as wide as the widest title: the check must warn exactly when
// a search's result lines lose their sizes, and name the title to shorten.
TEST(ConfigurationMistakes, CheckWarnsExactlyWhenResultLinesLoseTheSizes) {
  struct title_case {
    const char* what;
    std::string longest;  // a second song, x.mp3 of 7 bytes, is always there
    bool warned;
  };
  std::string cjk_52, cjk_51;
  for (int i = 0; i < 24; ++i) cjk_52 += "\xE6\x9D\xB1";  // two columns each
  cjk_51 = cjk_52.substr(3) + "a";
  const std::vector<title_case> cases = {
      {"51 columns", std::string(47, 'a') + ".mp3", false},
      {"52 columns", std::string(48, 'a') + ".mp3", true},
      {"52 columns of wide characters", cjk_52 + ".mp3", true},
      {"51 columns in more bytes than that", cjk_51 + ".mp3", false},
  };
  for (const title_case& c : cases) {
    auto fs = make_tree();
    fs->add_text_file("C:\\drives.ini", "C:\\T\\\r\n");
    fs->add_file("C:\\T\\x.mp3", 7);
    fs->add_file("C:\\T\\" + c.longest, 1);
    const job_run check = run(*fs, {"--check"});
    const bool warned =
        check.said.find("songs: the longest title, \"" + c.longest + "\"") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << c.what << "\n" << check.said;
    EXPECT_EQ(check.status, exit_done) << c.what << ": a warning, not a fault";

    ASSERT_EQ(run(*fs, {"-c", "list.txt"}).status, exit_done) << c.what;
    captured_console con;
    const std::vector<std::string_view> search = {"-s", "list.txt", "10", "x.mp3*"};
    ASSERT_EQ(catlog_main(search, *fs, con), exit_done) << c.what;
    const std::optional<std::string> found = fs->content_of("C:\\found.txt");
    ASSERT_TRUE(found) << c.what;
    const std::string line = found->substr(0, found->find('\n'));
    ASSERT_TRUE(line.starts_with("x.mp3")) << line;
    EXPECT_EQ(line.find('7') == std::string::npos, c.warned) << c.what << ": " << line;
  }
}

}  // namespace
}  // namespace catlog
