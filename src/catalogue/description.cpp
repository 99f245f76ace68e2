#include "catalogue/description.h"

#include <algorithm>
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
  title_index(std::span<song* const> songs, description_stats& stats, unsigned threads)
      : songs_(songs), stats_(stats), entries_(songs.size()) {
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

  // Gives `description` to the songs titled `key` unless an earlier line
  // did. Returns false when memory for the copy ran out.
  bool describe(std::string_view key, std::string_view description, arena& memory) {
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
        [&](const entry& e, std::string_view k) { return compare(k, prefix, e) > 0; });
    const auto fold_to_key = [&](auto it) {
      return it != entries_.end() && compare(key, prefix, *it) == 0;
    };
    const auto is_key = [&](const entry& e) {
      return std::memcmp(e.title, key.data(), key.size()) == 0;
    };
    // Skip the songs that only fold to the key, up to the first that is it.
    song* first = nullptr;
    for (; fold_to_key(at); ++at) {
      if (is_key(*at)) {
        first = &song_at(at);
        break;
      }
    }
    // Every song of a title gets its description from the same line, so the
    // first one tells whether an earlier line matched.
    if (!first || first->has_description()) return true;
    const char* copy = memory.copy(description);
    if (!copy) return false;
    first->description = {copy, description.size()};
    for (++at; fold_to_key(at); ++at) {
      if (is_key(*at)) song_at(at).description = {copy, description.size()};
    }
    return true;
  }

 private:
  // entries_[i] stands for songs_[i].
  struct entry {
    title_prefix prefix;
    const char* title = nullptr;  // the song's, kept here to save a read of the song
  };

  song& song_at(std::vector<entry>::const_iterator at) const {
    return *songs_[static_cast<size_t>(at - entries_.begin())];
  }

  int compare(std::string_view key, const title_prefix& key_prefix, const entry& e) {
    ++stats_.comparisons;
    if (key_prefix != e.prefix) return key_prefix < e.prefix ? -1 : 1;
    return compare_key_to_title(key, e.title);
  }

  // Every block-th prefix: small enough to stay in the cache, where the
  // entries, read at random, would cost a miss at almost every step.
  static constexpr size_t block = 64;

  std::span<song* const> songs_;
  description_stats& stats_;
  std::vector<entry> entries_;
  std::vector<title_prefix> samples_;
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
  title_index titles(songs, *stats, threads);
  line_reader reader(**file);
  std::string_view line;
  while (reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    if (!titles.describe(line.substr(0, cut), description, memory)) {
      con.error_report("Out of memory!", ENOMEM);
      return scan_outcome::failed;
    }
  }
  // Read to the end even when every song has its description: a file that
  // cannot be read whole fails the job wherever it breaks.
  if (reader.error() != 0) {
    con.err(configuration_failure(fs, status(reader.error(), "read", dos_path)));
    return scan_outcome::failed;
  }
  return scan_outcome::complete;
}

}  // namespace catlog
