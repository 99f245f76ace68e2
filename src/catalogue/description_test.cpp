#include "catalogue/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

namespace catlog {
namespace {
using namespace std::string_literals;

// Yields its bytes, then fails with EIO.
class failing_source final : public byte_source {
 public:
  explicit failing_source(std::string data) : data_(std::move(data)) {}
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    if (data_.empty()) {
      error = EIO;
      return -1;
    }
    size_t n = std::min(size, data_.size());
    data_.copy(buffer, n);
    data_.erase(0, n);
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string data_;
};

// Serves one file, the description file, from a string, and counts how often
// it is opened. Without contents the file does not exist; with `read_fails`
// reading it fails after its contents.
class one_file_system final : public file_system {
 public:
  explicit one_file_system(std::optional<std::string> contents, bool read_fails = false)
      : contents_(std::move(contents)), read_fails_(read_fails) {}

  std::unique_ptr<dir_search> find_first(std::string_view, uint8_t, int& error) override {
    error = ENOENT;
    return nullptr;
  }
  std::unique_ptr<byte_source> open_read(std::string_view dos_path, int& error) override {
    ++opens;
    if (!contents_ || dos_path != "desc.ini") {
      error = ENOENT;
      return nullptr;
    }
    if (read_fails_) return std::make_unique<failing_source>(*contents_);
    return make_memory_source(*contents_);
  }
  std::unique_ptr<output_file> create(std::string_view, int& error) override {
    error = EACCES;
    return nullptr;
  }
  bool remove(std::string_view, int& error) override {
    error = EACCES;
    return false;
  }
  unsigned search_threads() const override { return 1; }
  std::optional<std::string> host_path(std::string_view, int& error) override {
    error = EACCES;
    return std::nullopt;
  }

  int opens = 0;

 private:
  std::optional<std::string> contents_;
  bool read_fails_;
};

std::optional<std::string> describe(description_index& descriptions, const char* title) {
  song s;
  s.title = title;
  s.description = "stale";  // must be replaced, also by "none"
  descriptions.get_description(s);
  if (!s.has_description()) return std::nullopt;
  return std::string(s.description);
}

struct lookup_case {
  const char* what;
  std::optional<std::string> file;  // nullopt: no description file
  const char* title;
  std::optional<std::string> description;  // nullopt: none
};

TEST(DescriptionLookup, FollowsTheLineRules) {
  const std::string filler(1023, 'x');  // exactly one piece of a long line
  const std::string long_text(1100, 'y');
  const std::vector<lookup_case> cases = {
      {"plain line", "beatles.mp3=Live at the club\n", "beatles.mp3", "Live at the club\n"},
      {"key in other case never matches", "Beatles.mp3=Live\n", "beatles.mp3", std::nullopt},
      {"second = belongs to the description", "a.mp3==x\n", "a.mp3", "=x\n"},
      {"further = belong to the description", "a.mp3=x=y\n", "a.mp3", "x=y\n"},
      {"first matching line wins", "a.mp3=one\nb.mp3=b\na.mp3=two\n", "a.mp3", "one\n"},
      {"later line found when earlier keys differ", "b.mp3=b\na.mp3=a\n", "a.mp3", "a\n"},
      {"blank before = is part of the key", "a.mp3 =x\n", "a.mp3", std::nullopt},
      {"blank before the key is part of it", " a.mp3=x\n", "a.mp3", std::nullopt},
      {"blank after = starts the description", "a.mp3= x \n", "a.mp3", " x \n"},
      {"line without = never matches", "a.mp3\na.mp3=x\n", "a.mp3", "x\n"},
      {"no description file", std::nullopt, "a.mp3", std::nullopt},
      {"empty description file", "", "a.mp3", std::nullopt},
      {"no matching line", "b.mp3=x\n", "a.mp3", std::nullopt},
      {"last line without a line end", "b.mp3=b\na.mp3=x", "a.mp3", "x"},
      {"empty description keeps its line end", "a.mp3=\n", "a.mp3", "\n"},
      {"empty description at the very end is still present", "a.mp3=", "a.mp3", ""},
      {"CR LF reads as LF", "a.mp3=x\r\n", "a.mp3", "x\n"},
      {"CR inside the key vanishes", "a.mp\r3=x\n", "a.mp3", "x\n"},
      {"Ctrl-Z ends the file",
       "b.mp3=b\n\x1a"
       "a.mp3=x\n",
       "a.mp3", std::nullopt},
      {"title holding = never matches", "a=b.mp3=x\n", "a=b.mp3", std::nullopt},
      {"... but its text before = is a key", "a=b.mp3=x\n", "a", "b.mp3=x\n"},
      {"bytes of 128 and more compared as they are", "caf\xe9.mp3=\xe9t\xe9\n", "caf\xe9.mp3",
       "\xe9t\xe9\n"},
      {"bytes of 128 and more are not folded", "caf\xc9.mp3=x\n", "caf\xe9.mp3", std::nullopt},
      {"matching first piece of a long line has no line end", "a.mp3=" + long_text + "\n", "a.mp3",
       std::string(1023 - 6, 'y')},
      {"later piece of a long line is a line of its own", filler + "b.mp3=tail\n", "b.mp3",
       "tail\n"},
      {"first piece of a long line is a line of its own", "a.mp3=" + filler + "\n", "a.mp3",
       std::string(1023 - 6, 'x')},
      {"a blank line does not stop reading", "\n\na.mp3=x\n", "a.mp3", "x\n"},
      {"a NUL starting a line stops reading", "b.mp3=b\n\0a.mp3=x\n"s, "a.mp3", std::nullopt},
  };
  for (const lookup_case& c : cases) {
    one_file_system fs(c.file);
    description_index descriptions(fs, "desc.ini");
    EXPECT_EQ(describe(descriptions, c.title), c.description) << c.what;
  }
}

TEST(DescriptionLookup, ReadsTheFileOnceForAllSongs) {
  for (const std::optional<std::string>& file :
       {std::optional<std::string>("a.mp3=x\nb.mp3=y\n"), std::optional<std::string>()}) {
    one_file_system fs(file);
    description_index descriptions(fs, "desc.ini");
    EXPECT_EQ(fs.opens, 0) << "nothing is read before the first lookup";
    for (int round = 0; round < 3; ++round) {
      describe(descriptions, "a.mp3");
      describe(descriptions, "b.mp3");
      describe(descriptions, "c.mp3");
    }
    EXPECT_EQ(fs.opens, 1);
  }
}

TEST(DescriptionLookup, ReadErrorKeepsTheLinesBeforeIt) {
  one_file_system fs("a.mp3=x\nb.mp3=y", /*read_fails=*/true);
  description_index descriptions(fs, "desc.ini");
  EXPECT_EQ(describe(descriptions, "a.mp3"), "x\n");
  // The unfinished last line met the error, not the end of the file.
  EXPECT_EQ(describe(descriptions, "b.mp3"), std::nullopt);
}

TEST(DescriptionLookup, ManyLinesKeepTheirDescriptions) {
  // Enough text to need many blocks of storage: every view handed out must
  // stay valid while the rest of the file is read.
  std::string file;
  const int count = 20000;
  for (int i = 0; i < count; ++i)
    file += std::to_string(i) + ".mp3=first " + std::to_string(i) + "\n";
  for (int i = 0; i < count; i += 7) file += std::to_string(i) + ".mp3=later\n";
  one_file_system fs(file);
  description_index descriptions(fs, "desc.ini");

  std::vector<song> songs(count);
  std::vector<std::string> titles(count);
  for (int i = 0; i < count; ++i) {
    titles[i] = std::to_string(i) + ".mp3";
    songs[i].title = titles[i].c_str();
    descriptions.get_description(songs[i]);
  }
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(songs[i].description, "first " + std::to_string(i) + "\n") << titles[i];
  }
  // Titles close to the keys, many sharing a key's hash bits, find nothing.
  for (int i = 0; i < count; ++i) {
    const std::string near = std::to_string(i) + ".mp", longer = titles[i] + "x";
    ASSERT_EQ(describe(descriptions, near.c_str()), std::nullopt) << near;
    ASSERT_EQ(describe(descriptions, longer.c_str()), std::nullopt) << longer;
    const std::string beyond = std::to_string(count + i) + ".mp3";
    ASSERT_EQ(describe(descriptions, beyond.c_str()), std::nullopt) << beyond;
  }
}

TEST(DescriptionLookup, SongsWithOneTitleShareOneDescription) {
  one_file_system fs("a.mp3=x\n");
  description_index descriptions(fs, "desc.ini");
  song first, second;
  first.title = second.title = "a.mp3";
  descriptions.get_description(first);
  descriptions.get_description(second);
  ASSERT_TRUE(first.has_description());
  EXPECT_EQ(first.description.data(), second.description.data());
}

}  // namespace
}  // namespace catlog
