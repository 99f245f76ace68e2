#include "catalogue/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/memory_file_system.h"

namespace catlog {
namespace {

// A song takes its record and its title, with the title's NUL, from the
// budget a parallel walk sets; a title in lower case may be longer or shorter
// than its name.
TEST(Walker, ASongTakesItsRecordAndTitleFromTheBudget) {
  struct budget_case {
    const char* what;
    std::string name;
    size_t title_bytes;
  };
  const std::vector<budget_case> cases = {
      {"ASCII", "ABCD.MP3", 8},
      {"a title longer than its name", "ȺȺȺȺ.MP3", 16},                      // 12 bytes
      {"a title shorter than its name", "\u212A\u212A\u212A\u212A.MP3", 8},  // 16 bytes
  };
  for (const budget_case& c : cases) {
    for (size_t budget : {sizeof(song) + c.title_bytes + 1, sizeof(song) + c.title_bytes}) {
      memory_file_system fs;
      fs.add_file("C:\\M\\" + c.name, 1);
      arena memory;
      findings found;
      entered_dirs entered;
      walker w(memory, found, fs, entered);
      w.limit_songs_to(budget);
      ASSERT_TRUE(w.run("C:\\M\\")) << c.what;
      const bool fits = budget > sizeof(song) + c.title_bytes;
      EXPECT_EQ(found.out_of_memory, !fits) << c.what << ", budget " << budget;
      EXPECT_EQ(found.newest != nullptr, fits) << c.what << ", budget " << budget;
    }
  }
}

}  // namespace
}  // namespace catlog
