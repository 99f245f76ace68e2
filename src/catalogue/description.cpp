#include "catalogue/description.h"

#include <new>
#include <unordered_map>

#include "catalogue/arena.h"
#include "platform/text_file.h"

namespace catlog {

// The index keeps the text of each line that brought a new key in its own
// arena, so the keys and descriptions it hands out never move.
struct description_index::index {
  arena text;
  std::unordered_map<std::string_view, std::string_view> first_description;
};

namespace {

void add_line(arena& text, std::unordered_map<std::string_view, std::string_view>& map,
              std::string_view line) {
  size_t cut = line.find('=');
  if (cut == std::string_view::npos) return;  // its key would hold the line end: never a title
  if (map.contains(line.substr(0, cut))) return;
  const char* copy = text.copy(line);
  if (!copy) throw std::bad_alloc();
  // Even an empty description points into the copy, so it reads as present.
  map.emplace(std::string_view(copy, cut), std::string_view(copy + cut + 1, line.size() - cut - 1));
}

}  // namespace

description_index::description_index(file_system& fs, std::string dos_path)
    : fs_(fs), dos_path_(std::move(dos_path)) {}
description_index::~description_index() = default;

void description_index::get_description(song& s) {
  if (!index_) {
    auto built = std::make_unique<index>();
    int error = 0;
    // A file that cannot be opened means no descriptions, silently; a read
    // error keeps the lines read before it.
    if (auto source = fs_.open_read(dos_path_, error)) {
      line_reader reader(*source);
      std::string_view line;
      while (reader.next(line)) add_line(built->text, built->first_description, line);
    }
    index_ = std::move(built);
  }
  s.description = {};
  if (!s.title) return;
  auto found = index_->first_description.find(s.title);
  if (found != index_->first_description.end()) s.description = found->second;
}

void description_index::prepare() {
  song probe;
  probe.title = "";
  get_description(probe);
}

}  // namespace catlog
