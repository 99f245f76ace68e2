#include "catalogue/scanner.h"

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

namespace catlog {

namespace {

constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

char ascii_lower_char(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

// A search below this prefix may open a subdirectory from its entry: the
// subdirectory's own text (prefix + name + "\") names the same directory only
// when the prefix ends with a separator or is a bare drive. "C:\MP3" followed
// by "MP3X\" is another directory, C:\MP3MP3X\, and must be looked up by name.
bool entries_lie_below(std::string_view prefix) {
  if (prefix.empty()) return false;
  char last = prefix.back();
  return last == '\\' || last == '/' || (prefix.size() == 2 && prefix[1] == ':');
}

// One walk of one configured prefix. The path buffer is shared by every level:
// a level appends its entry's name, recurses and cuts it off again, so a level
// costs a directory entry and a search, never a copy of the whole path.
class scan {
 public:
  scan(catalogue& cat, people& person, file_system& fs, console& con,
       description_index& descriptions)
      : cat_(cat), person_(person), fs_(fs), con_(con), descriptions_(descriptions) {
    path_.reserve(max_prefix_length + 260);
  }

  scan_outcome run(std::string_view prefix) {
    path_.assign(prefix);
    if (!prefix_fits()) return outcome_;
    size_t length = path_.size();
    path_ += "*.*";
    int error = 0;
    std::unique_ptr<dir_search> search = fs_.find_first(path_, scan_mask, error);
    path_.resize(length);
    if (search)
      walk(*search);
    else
      search_failed(error);
    return outcome_;
  }

 private:
  void walk(dir_search& search) {
    std::pair<uint64_t, uint64_t> id = search.directory_id();
    for (const auto& above : branch_) {
      if (above == id) return;
    }
    branch_.push_back(id);
    dir_entry entry;
    while (search.find_next(entry)) {
      if ((entry.attrib & attr_directory) && entry.name != "." && entry.name != "..") {
        enter(search, entry);
        if (outcome_ == scan_outcome::failed) return;
      }
      if (is_song_name(entry.name) && !add_song(entry)) return;
    }
    branch_.pop_back();
  }

  void enter(dir_search& parent, const dir_entry& subdir) {
    size_t length = path_.size();
    bool below = entries_lie_below(path_);
    path_ += subdir.name;
    path_ += '\\';
    if (prefix_fits()) {
      int error = 0;
      std::unique_ptr<dir_search> search;
      if (below) {
        search = parent.find_first_below(subdir, scan_mask, error);
      } else {
        size_t prefix_length = path_.size();
        path_ += "*.*";
        search = fs_.find_first(path_, scan_mask, error);
        path_.resize(prefix_length);
      }
      if (search)
        walk(*search);
      else
        search_failed(error);
    }
    path_.resize(length);
  }

  // A prefix too long for the search text is reported and skipped rather than
  // cut short: a truncated path would search some other directory.
  bool prefix_fits() {
    if (path_.size() <= max_prefix_length) return true;
    con_.error_report(path_, ENAMETOOLONG);
    outcome_ = worse(outcome_, scan_outcome::incomplete);
    return false;
  }

  void search_failed(int error) {
    if (error == ENOENT || error == ENOTDIR) return;
    con_.error_report(path_, error);
    outcome_ = worse(outcome_, scan_outcome::incomplete);
  }

  bool add_song(const dir_entry& entry) {
    song* s = cat_.memory.make<song>();
    char* title = s ? cat_.memory.copy(entry.name) : nullptr;
    if (!title) {
      con_.error_report("Out of memory!", ENOMEM);
      outcome_ = scan_outcome::failed;
      return false;
    }
    ascii_lower(title);
    s->title = title;
    s->size = entry.size;
    descriptions_.get_description(*s);
    s->next = person_.firstsong;
    person_.firstsong = s;
    if (entry.name.size() > static_cast<uint32_t>(cat_.namelength))
      cat_.namelength = static_cast<int32_t>(entry.name.size());
    return true;
  }

  catalogue& cat_;
  people& person_;
  file_system& fs_;
  console& con_;
  description_index& descriptions_;
  std::string path_;
  std::vector<std::pair<uint64_t, uint64_t>> branch_;  // directories being walked
  scan_outcome outcome_ = scan_outcome::complete;
};

}  // namespace

bool is_song_name(std::string_view name) {
  for (size_t i = 0; i + 4 <= name.size(); ++i) {
    if (name[i] == '.' && ascii_lower_char(name[i + 1]) == 'm' &&
        ascii_lower_char(name[i + 2]) == 'p' && name[i + 3] == '3')
      return true;
  }
  return false;
}

scan_outcome get_dir(catalogue& cat, people& person, std::string_view prefix, file_system& fs,
                     console& con, description_index& descriptions) {
  return scan(cat, person, fs, con, descriptions).run(prefix);
}

}  // namespace catlog
