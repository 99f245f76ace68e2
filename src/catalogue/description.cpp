#include "catalogue/description.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/configuration.h"
#include "catalogue/sort.h"
#include "platform/errors.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

constexpr char end_of_text = 26;

// "cant open desc.ini: ..." and the fix the check names for it.
void report_file(file_system& fs, console& con, std::string_view action, int error) {
  std::string line = std::string(action) + " desc.ini: " + error_text(error);
  const std::string fix = file_fix(fs, "desc.ini", error);
  // Only a mistake in the file itself is worth a look with the check.
  if (!fix.empty()) line += "; " + fix + "; see catlog --check";
  con.err(line + "\n");
}

// The sorted songs, for binary search. The sort folds ASCII letters, so the
// songs whose titles fold to a key's letters stand together; among them only
// those whose title is the key's very bytes match it. Walked titles are in
// lower case, where the two are the same songs.
class sorted_songs {
 public:
  sorted_songs(people& person, description_stats& stats) : stats_(stats) {
    for (song* s = person.firstsong; s; s = s->next) {
      s->description = {};
      songs_.push_back(s);
    }
  }

  // Gives `description` to the songs titled `key` unless an earlier line
  // did. Returns false when memory for the copy ran out.
  bool describe(std::string_view key, std::string_view description, arena& memory) {
    auto at = std::lower_bound(
        songs_.begin(), songs_.end(), key,
        [this](const song* s, std::string_view k) { return compare(k, s->title) > 0; });
    // Skip the songs that only fold to the key, up to the first that is it.
    const auto fold_to_key = [&](auto it) {
      return it != songs_.end() && compare(key, (*it)->title) == 0;
    };
    const auto is_key = [&](const song* s) {
      return std::memcmp(s->title, key.data(), key.size()) == 0;
    };
    song* first = nullptr;
    for (; fold_to_key(at); ++at) {
      if (is_key(*at)) {
        first = *at;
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
      if (is_key(*at)) (*at)->description = {copy, description.size()};
    }
    return true;
  }

 private:
  int compare(std::string_view key, const char* title) {
    ++stats_.comparisons;
    return compare_key_to_title(key, title);
  }

  description_stats& stats_;
  std::vector<song*> songs_;
};

}  // namespace

scan_outcome attach_descriptions(people& person, arena& memory, file_system& fs, console& con,
                                 std::string_view dos_path, description_stats* stats) {
  description_stats counted;
  if (!stats) stats = &counted;
  int error = 0;
  std::unique_ptr<byte_source> file = open_configuration(fs, dos_path, true, error);
  if (!file) {
    if (error == ENOENT || error == ENOTDIR) {
      for (song* s = person.firstsong; s; s = s->next) s->description = {};
      return scan_outcome::complete;
    }
    report_file(fs, con, "cant open", error);
    return scan_outcome::failed;
  }
  sorted_songs songs(person, *stats);
  line_reader reader(*file);
  std::string_view line;
  while (reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    if (!songs.describe(line.substr(0, cut), description, memory)) {
      con.error_report("Out of memory!", ENOMEM);
      return scan_outcome::failed;
    }
  }
  // Read to the end even when every song has its description: a file that
  // cannot be read whole fails the job wherever it breaks.
  if (reader.error() != 0) {
    report_file(fs, con, "cant read", reader.error());
    return scan_outcome::failed;
  }
  return scan_outcome::complete;
}

}  // namespace catlog
