#include "catalogue/description.h"

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/text_file.h"

namespace catlog {

namespace {

constexpr char end_of_text = 26;

struct titled_song {
  std::string_view title;
  song* s;
};

// The songs in byte order of their titles, equal titles side by side.
std::vector<titled_song> songs_by_title(people& person) {
  std::vector<titled_song> songs;
  for (song* s = person.firstsong; s; s = s->next) songs.push_back({s->title, s});
  std::sort(songs.begin(), songs.end(),
            [](const titled_song& a, const titled_song& b) { return a.title < b.title; });
  return songs;
}

size_t distinct_titles(const std::vector<titled_song>& songs) {
  size_t count = 0;
  for (size_t i = 0; i < songs.size(); ++i) {
    if (i == 0 || songs[i].title != songs[i - 1].title) ++count;
  }
  return count;
}

}  // namespace

scan_outcome attach_descriptions(people& person, arena& memory, file_system& fs, console& con,
                                 std::string_view dos_path, description_stats* stats) {
  description_stats counted;
  if (!stats) stats = &counted;
  for (song* s = person.firstsong; s; s = s->next) s->description = {};

  int error = 0;
  std::unique_ptr<byte_source> file = fs.open_read(dos_path, error);
  if (!file) {
    if (error == ENOENT || error == ENOTDIR) return scan_outcome::complete;
    con.error_report("cant open desc.ini", error);
    return scan_outcome::failed;
  }
  const std::vector<titled_song> songs = songs_by_title(person);

  auto title_before = [stats](const titled_song& a, std::string_view key) {
    ++stats->comparisons;
    return a.title < key;
  };
  auto key_before = [stats](std::string_view key, const titled_song& a) {
    ++stats->comparisons;
    return key < a.title;
  };

  // Once every title has its first matching line, no later line can change
  // anything.
  size_t undescribed = distinct_titles(songs);
  line_reader reader(*file);
  std::string_view line;
  while (undescribed > 0 && reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    const std::string_view key = line.substr(0, cut);
    auto first = std::lower_bound(songs.begin(), songs.end(), key, title_before);
    if (first == songs.end() || key_before(key, *first)) continue;
    if (first->s->has_description()) continue;  // an earlier line won
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    const char* copy = memory.copy(description);
    if (!copy) {
      con.error_report("Out of memory!", ENOMEM);
      return scan_outcome::failed;
    }
    for (auto it = first; it != songs.end() && it->title == key; ++it)
      it->s->description = {copy, description.size()};
    --undescribed;
  }
  if (reader.error() != 0) {
    con.error_report("cant read desc.ini", reader.error());
    return scan_outcome::failed;
  }
  return scan_outcome::complete;
}

}  // namespace catlog
