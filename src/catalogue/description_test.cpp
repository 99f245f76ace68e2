/*
 * Tests attach_descriptions end to end: songs are built in a real catalogue, sorted as the job
 * sorts them, and given descriptions read through a file system that serves only desc.ini from a
 * string. attach gathers each song's description, its data pointer, the console's error text, the
 * outcome and the cost counters, in the order the titles were given. one_file_system decides how
 * the file opens (missing, refused, or read through failing_source), so each test only picks
 * contents and titles. Later tests push batches, threads, shared title beginnings, letter case,
 * crafted hash collisions and a memory cap through the same path.
 */
#include "catalogue/description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/sort.h"
#include "platform/host_advice.h"

namespace catlog {
namespace {
using namespace std::string_literals;

// Yields its bytes, then fails with EIO.
class failing_source final : public byte_source {
 public:
  explicit failing_source(std::string data) : data_(std::move(data)) {}
  // Hands out up to `size` bytes per call from the front of data_ and drops them, so a reader gets
  // every byte over several calls; only once data_ is empty does each call set EIO and return -1,
  // so empty data fails on the first read.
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
// it is opened. Without contents opening fails with `open_error`; with
// `read_fails` reading fails after the contents.
class one_file_system final : public file_system {
 public:
  const host_advice& advice() const override { return posix_advice(); }
  explicit one_file_system(std::optional<std::string> contents, bool read_fails = false,
                           int open_error = ENOENT)
      : contents_(std::move(contents)), read_fails_(read_fails), open_error_(open_error) {}

  // Every search fails with ENOENT; open_read is the only member that serves anything.
  result<std::unique_ptr<dir_search>> find_first(std::string_view text, uint8_t) override {
    return status(ENOENT, "search", text);
  }
  result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) override {
    // Counted before any check, so refused opens count too.
    ++opens;
    // With no contents, or a name other than desc.ini, the open fails with the chosen code, which
    // is how the failure test feeds EACCES, EISDIR and the rest to attach_descriptions.
    if (!contents_ || dos_path != "desc.ini") return status(open_error_, "open", dos_path);
    // The contents are delivered whole and only then does reading fail, so the error comes after
    // every line was seen.
    if (read_fails_) return std::make_unique<failing_source>(*contents_);
    return make_memory_source(*contents_);
  }
  result<std::unique_ptr<output_file>> create(std::string_view dos_path) override {
    return status(EACCES, "create", dos_path);
  }
  status remove(std::string_view dos_path) override { return status(EACCES, "remove", dos_path); }
  unsigned search_threads() const override { return 1; }
  result<std::string> host_path(std::string_view dos_path) override {
    return status(EACCES, "find", dos_path);
  }

  // Read by the test that requires the file to be opened exactly once.
  int opens = 0;

 private:
  std::optional<std::string> contents_;
  bool read_fails_;
  int open_error_;
};

struct attach_result {
  // Starts as failed, so an aborted set-up reads as a failed lookup.
  scan_outcome outcome = scan_outcome::failed;
  std::vector<std::optional<std::string>> descriptions;  // in the order of `titles`
  // Each song's description pointer, so a test can tell one shared copy from equal but separate
  // ones.
  std::vector<const char*> data;
  std::string err;
  description_stats stats;
};

// Gives songs with `titles`, sorted as the job sorts them, their
// descriptions from `fs`.
attach_result attach(file_system& fs, const std::vector<std::string>& titles,
                     size_t memory_limit = static_cast<size_t>(-1), unsigned threads = 1) {
  // `memory_limit` caps the catalogue's arena; the default leaves it unbounded, and the memory
  // test passes 2 MB.
  catalogue cat(memory_limit);
  attach_result r;
  if (!setup_catalogue(cat)) {
    ADD_FAILURE() << "no memory for the set-up";
    return r;
  }
  people& person = *cat.firstperson;
  std::vector<song*> songs;
  for (const std::string& title : titles) {
    song* s = cat.memory.make<song>();
    s->title = cat.memory.copy(title);
    s->description = "stale";  // must be replaced, also by "none"
    // Songs are pushed onto the front of the person's chain, so the chain runs in reverse; `songs`
    // keeps the order of `titles` so results can be indexed by it.
    s->next = person.firstsong;
    person.firstsong = s;
    songs.push_back(s);
  }
  // attach_descriptions requires songs in title order, and this is the order the job produces.
  const std::vector<song*> in_order = sort_listing_in_order(&person);
  captured_console con;
  // The name must be "desc.ini", the only one one_file_system opens.
  r.outcome = attach_descriptions(in_order, cat.memory, fs, con, "desc.ini", &r.stats, threads);
  for (const song* s : songs) {
    // has_description separates a missing description from an empty one, which the cases ending in
    // "=" expect as "".
    r.descriptions.push_back(s->has_description() ? std::optional<std::string>(s->description)
                                                  : std::nullopt);
    r.data.push_back(s->description.data());
  }
  r.err = con.err_text;
  return r;
}

// The console text for an error without a fix: "message: strerror text" and a line end.
std::string report(std::string_view message, int error) {
  return std::string(message) + ": " + std::strerror(error) + "\n";
}

struct lookup_case {
  const char* what;
  std::optional<std::string> file;  // nullopt: no description file
  const char* title;
  std::optional<std::string> description;  // nullopt: none
};

TEST(DescriptionLookup, FollowsTheLineRules) {
  // 1023 bytes fill one piece of the line reader, so the text after it starts a new line.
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
      {"key that is a prefix of the title", "a.mp=x\n", "a.mp3", std::nullopt},
      {"key that the title is a prefix of", "a.mp3x=x\n", "a.mp3", std::nullopt},
      {"last line without a line end", "b.mp3=b\na.mp3=x", "a.mp3", "x"},
      {"empty description keeps its line end", "a.mp3=\n", "a.mp3", "\n"},
      {"empty description at the very end is still present", "a.mp3=", "a.mp3", ""},
      {"CR LF reads as LF", "a.mp3=x\r\n", "a.mp3", "x\n"},
      {"CR inside the key vanishes", "a.mp\r3=x\n", "a.mp3", "x\n"},
      {"Ctrl-Z ends the file",
       "b.mp3=b\n\x1a"
       "a.mp3=x\n",
       "a.mp3", std::nullopt},
      {"Ctrl-Z behind a CR ends the description", "a.mp3=evil\r\x1a", "a.mp3", "evil"},
      {"Ctrl-Z behind a CR inside a description", "a.mp3=ev\r\x1ail\n", "a.mp3", "ev"},
      {"Ctrl-Z first leaves an empty description", "a.mp3=\r\x1a\n", "a.mp3", ""},
      {"other control and high bytes pass unchanged", "a.mp3=\x01\x1b\x7f\xff\x1c\n", "a.mp3",
       "\x01\x1b\x7f\xff\x1c\n"},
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
      {"a UTF-8 byte-order mark that begins the file is skipped",
       "\xEF\xBB\xBF"
       "a.mp3=x\n",
       "a.mp3", "x\n"},
      {"one inside the file is part of its key",
       "b.mp3=b\n\xEF\xBB\xBF"
       "a.mp3=x\n",
       "a.mp3", std::nullopt},
      {"a file of the mark alone", "\xEF\xBB\xBF", "a.mp3", std::nullopt},
  };
  // Every case, a missing file included, must complete silently; only the description may differ.
  for (const lookup_case& c : cases) {
    one_file_system fs(c.file);
    attach_result r = attach(fs, {c.title});
    // One title per case, so the result is a one-element vector.
    EXPECT_EQ(r.descriptions, std::vector<std::optional<std::string>>{c.description}) << c.what;
    EXPECT_EQ(r.outcome, scan_outcome::complete) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
  }
}

TEST(DescriptionLookup, FailsTheJobWhenAnExistingFileCannotBeRead) {
  struct failure_case {
    const char* what;
    int open_error;  // 0: opens, then reading fails; -1: opens, saved as UTF-16
    std::string err;
    scan_outcome outcome;
  };
  // Today's line, then the fix the check names and where to find it.
  auto with_fix = [](std::string line, std::string_view fix) {
    // Drops the line end so "; fix; see catlog --check" continues the same line.
    line.pop_back();
    return line + "; " + std::string(fix) + "; see catlog --check\n";
  };
  // EMFILE and a failing read show no fix: only the bare report line is expected.
  const std::vector<failure_case> cases = {
      {"missing", ENOENT, "", scan_outcome::complete},
      {"a folder on its path is a file", ENOTDIR, "", scan_outcome::complete},
      {"no permission", EACCES,
       with_fix(report("cant open desc.ini", EACCES), "let the user who runs catlog read it"),
       scan_outcome::failed},
      {"no descriptors left", EMFILE, report("cant open desc.ini", EMFILE), scan_outcome::failed},
      {"a directory", EISDIR, with_fix(report("cant open desc.ini", EISDIR), "make it a text file"),
       scan_outcome::failed},
      {"reading fails", 0, report("cant read desc.ini", EIO), scan_outcome::failed},
      {"saved as UTF-16", -1,
       "cant open desc.ini: Saved as UTF-16; save it as UTF-8 or ANSI; see catlog --check\n",
       scan_outcome::failed},
  };
  for (const failure_case& c : cases) {
    std::optional<std::string> file;
    // Case 0 gets contents whose reading fails after them; case -1 gets bytes with a NUL as the
    // second byte, which open_configuration treats as UTF-16.
    if (c.open_error == 0) file = "a.mp3=x\nb.mp3=y\n";
    if (c.open_error == -1) file = "a\0.\0m\0p\0003\0=\0x\0\n\0"s;
    // For 0 and -1 the contents exist, so open_error_ is never used; std::max only keeps the -1
    // marker out of it.
    one_file_system fs(file, /*read_fails=*/c.open_error == 0, std::max(c.open_error, 0));
    attach_result r = attach(fs, {"a.mp3", "b.mp3", "c.mp3"});
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.outcome, c.outcome) << c.what;
    // For the quiet cases all three songs must lose the "stale" description set by attach.
    if (c.outcome == scan_outcome::complete) {
      EXPECT_EQ(r.descriptions, (std::vector<std::optional<std::string>>(3))) << c.what;
    }
  }
}

TEST(DescriptionLookup, ReadsTheFileOnceAndCopiesEachDescriptionOnce) {
  one_file_system fs("a.mp3=x\nb.mp3=y\n");
  // Three songs share "a.mp3"; equal data pointers below show that one arena copy of "x\n" was
  // handed to all of them.
  attach_result r = attach(fs, {"a.mp3", "b.mp3", "a.mp3", "c.mp3", "a.mp3"});
  EXPECT_EQ(fs.opens, 1);
  using d = std::optional<std::string>;
  EXPECT_EQ(r.descriptions, (std::vector<d>{"x\n", "y\n", "x\n", std::nullopt, "x\n"}));
  EXPECT_EQ(r.data[0], r.data[2]);
  EXPECT_EQ(r.data[0], r.data[4]);
}

// Lines enough for several batches, looked up on several threads: the first
// line of a title wins whether a later one comes in the same batch or after.
TEST(DescriptionLookup, ManyLinesAndSongsKeepTheirDescriptionsOnAnyThreads) {
  std::string file;
  const int count = 20000;
  for (int i = 0; i < count; ++i) {
    file += std::to_string(i) + ".mp3=first " + std::to_string(i) + "\n";
    if (i % 5 == 0) file += std::to_string(i) + ".mp3=second\n";
  }
  // 20000 first lines, 4000 second lines and 2858 later ones: 26858 lines, more than one batch of
  // 8192, so repeats of a title land both in the first line's batch and in later ones.
  for (int i = 0; i < count; i += 7) file += std::to_string(i) + ".mp3=later\n";
  one_file_system fs(file);
  std::vector<std::string> titles;
  for (int i = 0; i < count; ++i) {
    titles.push_back(std::to_string(i) + ".mp3");
    // Titles close to the keys find nothing.
    titles.push_back(std::to_string(i) + ".mp");
    titles.push_back(std::to_string(i) + ".mp3x");
    titles.push_back(std::to_string(count + i) + ".mp3");
    // A second song of the title, which the sort puts next to the first.
    titles.push_back(std::to_string(i) + ".mp3");
  }
  // The same fs is opened again for each thread count and serves its contents fresh each time.
  for (const unsigned threads : {1u, 3u}) {
    attach_result r = attach(fs, titles, static_cast<size_t>(-1), threads);
    ASSERT_EQ(r.outcome, scan_outcome::complete);
    for (size_t i = 0; i < titles.size(); ++i) {
      // Only positions 0 and 4 of each group of five are i.mp3: for example index 9 is the second
      // "1.mp3" and expects "first 1\n", while index 7 is "1.mp3x" and expects none.
      const std::optional<std::string> want =
          i % 5 == 0 || i % 5 == 4
              ? std::optional<std::string>("first " + std::to_string(i / 5) + "\n")
              : std::nullopt;
      ASSERT_EQ(r.descriptions[i], want) << titles[i] << " on " << threads << " threads";
    }
  }
}

// Titles alike in more than the bytes the lookup keeps of each, hundreds of
// them: a search must go on past those bytes, over all the songs that share
// them.
TEST(DescriptionLookup, TitlesThatShareTheirFirstBytesEachFindTheirLine) {
  // 29 shared bytes, more than a title prefix holds, so comparisons must go on to the titles
  // themselves.
  const std::string shared = "the very same long beginning ";
  std::string file;
  std::vector<std::string> titles;
  for (int i = 0; i < 500; ++i) titles.push_back(shared + std::to_string(1000 + i) + ".mp3");
  // Only odd indices get a line, written from the highest index down, so file order runs against
  // title order.
  for (int i = 499; i >= 0; i -= 2) file += titles[i] + "=d" + std::to_string(i) + "\n";
  // Two keys that begin with the shared text but match no title.
  file += shared + "9999.mp3=none\n" + shared + "=none\n";
  one_file_system fs(file);
  attach_result r = attach(fs, titles);
  ASSERT_EQ(r.outcome, scan_outcome::complete);
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::optional<std::string> want =
        i % 2 == 1 ? std::optional<std::string>("d" + std::to_string(i) + "\n") : std::nullopt;
    EXPECT_EQ(r.descriptions[i], want) << titles[i];
  }
}

// The walk lowers every title, but the lookup takes any sorted titles: the
// sort puts titles that differ only in letter case together, in chain order,
// and a key still matches only its own bytes.
TEST(DescriptionLookup, TitlesThatDifferInLetterCaseOnlyKeepTheirOwnLines) {
  one_file_system fs("a.mp3=lower\nA.mp3=upper\na.mp3=later\nB.MP3=b\n");
  // "a.mp3" takes the first of its two lines, "A.mp3" its own, and "b.mp3" nothing, since "B.MP3"
  // differs in case.
  attach_result r = attach(fs, {"A.mp3", "a.mp3", "A.mp3", "b.mp3", "a.mp3"});
  using d = std::optional<std::string>;
  EXPECT_EQ(r.descriptions,
            (std::vector<d>{"upper\n", "lower\n", "upper\n", std::nullopt, "lower\n"}));
  EXPECT_EQ(r.data[0], r.data[2]);
}

// The fixed hash an earlier description index used.
uint64_t fixed_hash(std::string_view text) {
  constexpr uint64_t multiplier = 0x9e3779b97f4a7c15;
  // The length seeds the state; each full 8-byte chunk, read in host byte order, is xored in,
  // multiplied and folded, and a shorter tail is zero-padded into one last chunk before a final
  // mix.
  uint64_t h = text.size() * multiplier;
  size_t at = 0;
  // Written as size minus position so the test cannot wrap below zero.
  for (; text.size() - at >= 8; at += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text.data() + at, 8);
    h = (h ^ chunk) * multiplier;
    h ^= h >> 29;
  }
  if (at < text.size()) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, text.data() + at, text.size() - at);
    h = (h ^ chunk) * multiplier;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  h ^= h >> 33;
  return h;
}

// Keys of 16 bytes that all share one value of that hash: the second 8-byte
// chunk cancels whatever state the first one left. None holds a byte that the
// line reader or the key rule treats specially.
std::vector<std::string> keys_colliding_under_the_fixed_hash(size_t count) {
  constexpr uint64_t multiplier = 0x9e3779b97f4a7c15;
  constexpr uint64_t target = 0x0123456789abcdef;
  auto plain = [](const std::string& text) {
    for (char c : text) {
      // Rejects NUL, LF, CR, "=" and byte 26, which the line tests show the reader or the key
      // split treat specially.
      if (c == '\0' || c == '\n' || c == '\r' || c == '=' || c == 26) return false;
    }
    return true;
  };
  std::vector<std::string> keys;
  for (uint64_t first = 0x4141414141414141; keys.size() < count; ++first) {
    // The state fixed_hash holds after the first chunk of a 16-byte text: seed 16 times the
    // multiplier, xor the chunk, multiply, fold.
    uint64_t h = (16 * multiplier ^ first) * multiplier;
    h ^= h >> 29;
    // Choosing the second chunk as that state xor target makes the xor in fixed_hash's second step
    // yield target for every key, so all keys end in the same state and the same hash.
    const uint64_t second = h ^ target;
    std::string key(16, ' ');
    std::memcpy(key.data(), &first, 8);
    std::memcpy(key.data() + 8, &second, 8);
    // Keys with a special byte are skipped, so the loop runs past `count` candidates until enough
    // plain ones exist.
    if (plain(key)) keys.push_back(key);
  }
  return keys;
}

TEST(DescriptionLookup, KeysBuiltToCollideCostALogarithmicNumberOfComparisonsEach) {
  const std::vector<std::string> keys = keys_colliding_under_the_fixed_hash(40000);
  for (const std::string& key : keys)
    ASSERT_EQ(fixed_hash(key), fixed_hash(keys[0])) << "the keys collide as built";
  std::string file;
  for (size_t i = 0; i < keys.size(); ++i) file += keys[i] + "=d" + std::to_string(i) + "\n";
  // Every other key is a song's title, and one title no key has.
  std::vector<std::string> titles;
  // 20000 of the keys become titles, plus one title that no key has.
  for (size_t i = 0; i < keys.size(); i += 2) titles.push_back(keys[i]);
  titles.push_back(keys[1] + "x");
  one_file_system fs(file);
  attach_result r = attach(fs, titles);
  ASSERT_EQ(r.outcome, scan_outcome::complete);
  for (size_t i = 0; i + 1 < titles.size(); ++i)
    ASSERT_EQ(r.descriptions[i], "d" + std::to_string(2 * i) + "\n") << i;
  EXPECT_EQ(r.descriptions.back(), std::nullopt);
  // With 20001 titles, ceil(log2(20001)) is 15, so each of the 40000 lines may take at most 17
  // comparisons.
  const double per_line = std::ceil(std::log2(static_cast<double>(titles.size()))) + 2;
  EXPECT_EQ(r.stats.lines, keys.size());
  EXPECT_LE(static_cast<double>(r.stats.comparisons),
            per_line * static_cast<double>(r.stats.lines));
}

TEST(DescriptionLookup, KeepsOnlyTheDescriptionsOfSongsThatExist) {
  // About 8 MB of lines for songs that are not there, then the two that are:
  // the catalogue's memory, capped at 2 MB, holds only those two.
  std::string file;
  const std::string other(1000, 'o');
  // 8000 lines of over 1000 bytes, about 8 MB, far over the 2 MB arena passed below: the job
  // completes only if unmatched descriptions are never copied.
  for (int i = 0; i < 8000; ++i) file += "gone" + std::to_string(i) + ".mp3=" + other + "\n";
  file += "a.mp3=kept\nb.mp3=" + other + "\n";
  one_file_system fs(file);
  attach_result r = attach(fs, {"a.mp3", "b.mp3"}, size_t{2} << 20);
  EXPECT_EQ(r.outcome, scan_outcome::complete);
  EXPECT_EQ(r.err, "");
  // b.mp3's 1001-byte description with its line end is copied whole.
  EXPECT_EQ(r.descriptions, (std::vector<std::optional<std::string>>{"kept\n", other + "\n"}));
}

}  // namespace
}  // namespace catlog
