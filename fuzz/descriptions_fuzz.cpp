// The description pass (one read of desc.ini, each key looked up among the
// sorted titles) against the plain lookup it replaced: desc.ini read anew from
// its start for every song, the first line whose key is the title winning.
//
// Input: titles, one per line, then a byte 0xFF, then the bytes of desc.ini.
// A desc.ini saved as UTF-16 must fail the job instead.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/description.h"
#include "catalogue/records.h"
#include "catalogue/sort.h"
#include "platform/ascii.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "testing/memory_file_system.h"

namespace {

// A file that begins with a UTF-16 byte-order mark, or whose first two bytes
// hold one NUL, was saved as UTF-16: the job refuses it.
bool saved_as_utf16(std::string_view file) {
  if (file.size() < 2) return false;
  if (file.starts_with("\xFF\xFE") || file.starts_with("\xFE\xFF")) return true;
  return (file[0] == '\0') != (file[1] == '\0');
}

std::optional<std::string> plain_lookup(std::string desc_ini, std::string_view title) {
  // A UTF-8 byte-order mark that begins the file is no part of a key.
  if (desc_ini.starts_with("\xEF\xBB\xBF")) desc_ini.erase(0, 3);
  auto source = catlog::make_memory_source(desc_ini);
  catlog::line_reader reader(*source);
  std::string_view line;
  while (reader.next(line)) {
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos || line.substr(0, cut) != title) continue;
    std::string_view description = line.substr(cut + 1);
    // A Ctrl-Z would end the list for its own reader: the description ends there.
    const size_t z = description.find('\x1a');
    if (z != std::string_view::npos) description = description.substr(0, z);
    return std::string(description);
  }
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\xff');
  if (split == std::string_view::npos) return 0;
  const std::string desc_ini(input.substr(split + 1));

  // Titles as the walk makes them (lower case), and as given: the sort puts
  // titles that differ in letter case only side by side, and a key must still
  // find its own bytes among them.
  for (bool lowered : {true, false}) {
    catlog::catalogue cat;
    if (!catlog::setup_catalogue(cat)) std::abort();
    std::vector<std::string> titles;
    std::string_view rest = input.substr(0, split);
    while (!rest.empty() && titles.size() < 64) {
      const size_t end = std::min(rest.find('\n'), rest.size());
      std::string title(rest.substr(0, end));
      rest.remove_prefix(std::min(end + 1, rest.size()));
      // A title never holds a NUL.
      if (title.empty() || title.find('\0') != std::string::npos) continue;
      char* text = cat.memory.copy(title);
      if (lowered) catlog::ascii_lower_in_place(text);
      auto* s = cat.memory.make<catlog::song>();
      s->title = text;
      s->next = cat.firstperson->firstsong;
      cat.firstperson->firstsong = s;
    }

    catlog::memory_file_system fs;
    fs.add_text_file("C:\\desc.ini", desc_ini);
    catlog::captured_console con;
    const std::vector<catlog::song*> in_order = catlog::sort_listing_in_order(cat.firstperson);
    const catlog::scan_outcome outcome =
        catlog::attach_descriptions(in_order, cat.memory, fs, con, "desc.ini");
    if (saved_as_utf16(desc_ini)) {
      if (outcome == catlog::scan_outcome::complete) std::abort();
      continue;
    }
    if (outcome != catlog::scan_outcome::complete) std::abort();
    for (const catlog::song* s = cat.firstperson->firstsong; s; s = s->next) {
      const std::optional<std::string> expected = plain_lookup(desc_ini, s->title);
      if (expected.has_value() != s->has_description()) std::abort();
      if (expected && *expected != s->description) std::abort();
    }
  }
  return 0;
}
