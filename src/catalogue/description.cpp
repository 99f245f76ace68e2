#include "catalogue/description.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/configuration.h"
#include "catalogue/sort.h"
#include "catalogue/split_work.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

constexpr char end_of_text = 26;

// The sorted songs, for binary search. Each entry holds its title's first
// bytes as a number, so most steps of a search compare numbers in one array
// and read no title. The sort folds ASCII letters, so the songs whose titles
// fold to a key's letters stand together; among them only those whose title
// is the key's very bytes match it. Walked titles are in lower case, where
// the two are the same songs.
class title_index {
 public:
  title_index(std::span<song* const> songs, unsigned threads)
      : songs_(songs), entries_(songs.size()) {
    split_work(songs.size(), threads, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        // The songs are in title order, scattered over memory: asking ahead
        // for them and their titles overlaps the cache misses.
        if (i + 16 < end) __builtin_prefetch(songs[i + 16]);
        if (i + 8 < end) __builtin_prefetch(songs[i + 8]->title);
        song* s = songs[i];
        s->description = {};
        entries_[i] = {title_prefix(s->title), s->title};
      }
    });
    for (size_t i = 0; i < entries_.size(); i += block) samples_.push_back(entries_[i].prefix);
  }

  // The first song titled `key`, or npos. Reads only, so that several
  // threads may look up at once; counts its comparisons into `comparisons`.
  size_t find(std::string_view key, uint64_t& comparisons) const {
    const title_prefix prefix(key);
    // The samples narrow the search to a block or two: every song before the
    // block of the last sample below the key's prefix sorts before the key,
    // and every song from the first sample above it on sorts after it.
    const auto first_not_below = std::lower_bound(samples_.begin(), samples_.end(), prefix);
    auto first_above = first_not_below;
    while (first_above != samples_.end() && *first_above == prefix) ++first_above;
    const size_t from =
        first_not_below == samples_.begin() ? 0 : (first_not_below - samples_.begin() - 1) * block;
    const size_t to =
        std::min(entries_.size(), static_cast<size_t>(first_above - samples_.begin()) * block);
    auto at = std::lower_bound(
        entries_.begin() + from, entries_.begin() + to, key,
        [&](const entry& e, std::string_view k) { return compare(k, prefix, e, comparisons) > 0; });
    // Skip the songs that only fold to the key, up to the first that is it.
    for (; at != entries_.end() && compare(key, prefix, *at, comparisons) == 0; ++at) {
      if (is_key(*at, key)) return static_cast<size_t>(at - entries_.begin());
    }
    return npos;
  }

  // Gives `description` to the first song titled `key`, at `first` (find),
  // unless an earlier line did; give_rest then gives it to the others.
  // Returns false when memory for the copy ran out; `given` tells whether
  // this line's description was given.
  bool describe_first(size_t first, std::string_view description, arena& memory, bool& given) {
    // Every song of a title gets its description from the same line, so the
    // first one tells whether an earlier line matched.
    given = first != npos && !songs_[first]->has_description();
    if (!given) return true;
    const char* copy = memory.copy(description);
    if (!copy) return false;
    songs_[first]->description = {copy, description.size()};
    return true;
  }

  // Gives the description of the song at `first` to the other songs titled
  // `key` after it. Lines with different keys touch different songs, so
  // several threads may do this for different lines at once.
  void give_rest(size_t first, std::string_view key, uint64_t& comparisons) const {
    const title_prefix prefix(key);
    const std::string_view description = songs_[first]->description;
    for (size_t i = first + 1;
         i < entries_.size() && compare(key, prefix, entries_[i], comparisons) == 0; ++i) {
      if (is_key(entries_[i], key)) songs_[i]->description = description;
    }
  }

  // Asks the cache for the song describe_first(first, ...) will read.
  void prefetch(size_t first) const {
    if (first != npos) __builtin_prefetch(songs_[first]);
  }

  static constexpr size_t npos = static_cast<size_t>(-1);

 private:
  // entries_[i] stands for songs_[i].
  struct entry {
    title_prefix prefix;
    const char* title = nullptr;  // the song's, kept here to save a read of the song
  };

  static int compare(std::string_view key, const title_prefix& key_prefix, const entry& e,
                     uint64_t& comparisons) {
    ++comparisons;
    if (key_prefix != e.prefix) return key_prefix < e.prefix ? -1 : 1;
    return compare_key_to_title(key, e.title);
  }

  static bool is_key(const entry& e, std::string_view key) {
    return std::memcmp(e.title, key.data(), key.size()) == 0;
  }

  // Every block-th prefix: small enough to stay in the cache, where the
  // entries, read at random, would cost a miss at almost every step.
  static constexpr size_t block = 64;

  std::span<song* const> songs_;
  std::vector<entry> entries_;
  std::vector<title_prefix> samples_;
};

// Lines of the file read ahead and looked up together: finding a key's songs
// only reads the index, so the threads share that; the first song of each
// title is described in line order, where the first line of a title wins,
// and the title's other songs on the threads again.
class line_batch {
 public:
  // Keeps a copy of the line's key and description; true once the batch is
  // full.
  bool add(std::string_view key, std::string_view description) {
    lines_.push_back({text_.size(), key.size(), description.size()});
    text_.append(key);
    text_.append(description);
    return lines_.size() >= max_lines || text_.size() >= max_bytes;
  }

  // Gives the batch's descriptions and empties it; false when memory ran out.
  bool look_up(title_index& titles, arena& memory, description_stats& stats, unsigned threads) {
    firsts_.resize(lines_.size());
    std::atomic<uint64_t> comparisons = 0;
    split_work(
        lines_.size(), threads,
        [&](size_t begin, size_t end) {
          uint64_t counted = 0;
          for (size_t i = begin; i < end; ++i) firsts_[i] = titles.find(key(lines_[i]), counted);
          comparisons += counted;
        },
        min_lines_per_thread);
    given_.clear();
    for (size_t i = 0; i < lines_.size(); ++i) {
      // The songs of the lines ahead lie scattered over memory: asking for
      // them now overlaps their cache misses with this line's work.
      if (i + describe_ahead < lines_.size()) titles.prefetch(firsts_[i + describe_ahead]);
      const line& l = lines_[i];
      const std::string_view description(text_.data() + l.at + l.key_size, l.description_size);
      bool given = false;
      if (!titles.describe_first(firsts_[i], description, memory, given)) return false;
      if (given) given_.push_back(i);
    }
    split_work(
        given_.size(), threads,
        [&](size_t begin, size_t end) {
          uint64_t counted = 0;
          for (size_t g = begin; g < end; ++g) {
            titles.give_rest(firsts_[given_[g]], key(lines_[given_[g]]), counted);
          }
          comparisons += counted;
        },
        min_lines_per_thread);
    stats.comparisons += comparisons;
    lines_.clear();
    text_.clear();
    return true;
  }

 private:
  struct line {
    size_t at;  // in text_: the key, then the description
    size_t key_size;
    size_t description_size;
  };

  std::string_view key(const line& l) const { return {text_.data() + l.at, l.key_size}; }

  static constexpr size_t max_lines = 1 << 13;
  static constexpr size_t max_bytes = 1 << 20;
  // A lookup costs far more than a song's share of the other work, so a
  // thread pays for fewer of them.
  static constexpr size_t min_lines_per_thread = 1 << 11;
  // How many lines ahead the descriptions ask for their songs.
  static constexpr size_t describe_ahead = 8;

  std::string text_;
  std::vector<line> lines_;
  std::vector<size_t> firsts_;
  std::vector<size_t> given_;  // lines whose description was given
};

}  // namespace

scan_outcome attach_descriptions(std::span<song* const> songs, arena& memory, file_system& fs,
                                 console& con, std::string_view dos_path, description_stats* stats,
                                 unsigned threads) {
  description_stats counted;
  if (!stats) stats = &counted;
  result<std::unique_ptr<byte_source>> file = open_configuration(fs, dos_path, true);
  if (!file) {
    const int error = file.error().code();
    if (error == ENOENT || error == ENOTDIR) {
      for (song* s : songs) s->description = {};
      return scan_outcome::complete;
    }
    con.err(configuration_failure(fs, file.error()));
    return scan_outcome::failed;
  }
  title_index titles(songs, threads);
  line_batch batch;
  const auto look_up = [&] {
    if (batch.look_up(titles, memory, *stats, threads)) return true;
    con.error_report("Out of memory!", ENOMEM);
    return false;
  };
  line_reader reader(**file);
  std::string_view line;
  while (reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    if (batch.add(line.substr(0, cut), description) && !look_up()) return scan_outcome::failed;
  }
  if (!look_up()) return scan_outcome::failed;
  // Read to the end even when every song has its description: a file that
  // cannot be read whole fails the job wherever it breaks.
  if (reader.error() != 0) {
    con.err(configuration_failure(fs, status(reader.error(), "read", dos_path)));
    return scan_outcome::failed;
  }
  return scan_outcome::complete;
}

}  // namespace catlog
