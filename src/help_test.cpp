#include "help.h"

#include <gtest/gtest.h>

#include <vector>

#include "text/unicode.h"

namespace catlog {
namespace {

// Each host's help speaks of its own drives and quotes, and of nothing that
// belongs to the other host: on Windows a pattern in single quotes keeps
// the quotes and finds nothing, and there is no DOSDRIVE_X variable.
TEST(Help, EachHostGetsItsOwnAdvice) {
  struct host_case {
    const char* host;
    const host_advice& advice;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  const std::vector<host_case> cases = {
      {"POSIX",
       posix_advice(),
       {"      Example: catlog -s list.txt 10 '*let it be*'\n",
        "Quote the pattern, or the shell expands it.", "DOSDRIVE_X",
        "C:\\srv\\music\\ is /srv/music", "  DOSDRIVE_C ... DOSDRIVE_Z   the drive map above\n"},
       {"\"*", "subst"}},
      {"Windows",
       windows_advice(),
       {"      Example: catlog -s list.txt 10 \"*let it be*\"\n", "double quotes",
        "subst M:", "D:\\Music\\ is the folder Music on drive D:"},
       {"'*", "DOSDRIVE", "host root", "/srv/music"}},
  };
  for (const host_case& c : cases) {
    const std::string text = help_text(c.advice);
    EXPECT_TRUE(text.starts_with(usage_text)) << c.host;
    for (const std::string& word : c.present) {
      EXPECT_NE(text.find(word), std::string::npos) << c.host << " lacks " << word;
    }
    for (const std::string& word : c.absent) {
      EXPECT_EQ(text.find(word), std::string::npos) << c.host << " holds " << word;
    }
    // Every section a new user needs, whatever the host.
    for (const char* topic :
         {"catlog -c list.txt", "--check", "drives.ini", "desc.ini", "lstrdy.flg", "found.txt",
          "\nDrives:\n", "\nEnvironment:\n", "  LFN ", "\nExit status:\n", "  2  a usage error"}) {
      EXPECT_NE(text.find(topic), std::string::npos) << c.host << " lacks " << topic;
    }
  }
}

// The help is read at a terminal of 80 columns: no line of it wraps, and the
// text ends with its last line.
TEST(Help, EveryLineFitsATerminal) {
  for (const host_advice* advice : {&posix_advice(), &windows_advice()}) {
    const std::string text = help_text(*advice);
    ASSERT_TRUE(text.ends_with("\n"));
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
      const std::string_view line = std::string_view(text).substr(start, end - start);
      EXPECT_LE(text_columns(line), 79u) << line;
      start = end + 1;
    }
  }
}

// The texts the other messages take from the host.
TEST(Help, AdviceTextsNameTheHostsFix) {
  struct fix_case {
    const host_advice& advice;
    char drive;
    std::string missing_drive;
    std::string quoted;
  };
  const std::vector<fix_case> cases = {
      {posix_advice(), 'D',
       "drive D: is not mapped; set DOSDRIVE_D to the host folder it stands for", "'*let it be*'"},
      {windows_advice(), 'M',
       "drive M: does not exist; connect it, or give a folder its letter (subst M: D:\\Music)",
       "\"*let it be*\""},
  };
  for (const fix_case& c : cases) {
    EXPECT_EQ(c.advice.missing_drive(c.drive), c.missing_drive);
    EXPECT_EQ(quoted_pattern(c.advice, "*let it be*"), c.quoted);
    EXPECT_NE(std::string_view(c.advice.extra_arguments).find(c.quoted), std::string::npos)
        << c.advice.extra_arguments;
  }
}

}  // namespace
}  // namespace catlog
