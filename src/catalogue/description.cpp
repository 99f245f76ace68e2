#include "catalogue/description.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "catalogue/arena.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

// A fast hash for short texts such as file names: eight bytes at a time,
// each mixed in by a multiplication, then a final scramble so that the low
// bits (the table's index) depend on every byte.
uint64_t hash_text(const char* text, size_t length) {
  constexpr uint64_t multiplier = 0x9e3779b97f4a7c15;
  uint64_t h = length * multiplier;
  for (; length >= 8; text += 8, length -= 8) {
    uint64_t chunk;
    std::memcpy(&chunk, text, 8);
    h = (h ^ chunk) * multiplier;
    h ^= h >> 29;
  }
  if (length > 0) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, text, length);
    h = (h ^ chunk) * multiplier;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccd;
  h ^= h >> 33;
  return h;
}

}  // namespace

// An open-addressing table from key to the first description of the key,
// at most half full. Each slot has a 16-bit tag from the key's hash (0 marks
// an empty slot) in one array, and the number of its entry in another. A
// title that has no description, most of them, is usually turned away by
// one or two tags: the tags are small enough to stay in the cache between
// lookups, and keys are compared only when a tag matches.
// The index keeps the text of each line that brought a new key in its own
// arena, so the keys and descriptions it hands out never move.
struct description_index::index {
  struct entry {
    const char* line;  // the key, "=", then the description
    uint32_t key_length;
    uint32_t description_length;
  };

  static uint16_t tag_of(uint64_t hash) {
    const auto tag = static_cast<uint16_t>(hash);
    return tag ? tag : 1;
  }

  // The number of the slot holding `key`, or of the empty slot where it would
  // go.
  size_t find(std::string_view key, uint64_t hash) const {
    const uint16_t tag = tag_of(hash);
    for (size_t i = (hash >> 32) & mask;; i = (i + 1) & mask) {
      if (tags[i] == 0) return i;
      if (tags[i] != tag) continue;
      const entry& e = entries[slot_entry[i]];
      if (e.key_length == key.size() && std::memcmp(e.line, key.data(), key.size()) == 0) {
        return i;
      }
    }
  }

  void grow() {
    const size_t size = tags.empty() ? 1024 : 2 * tags.size();
    tags.assign(size, 0);
    slot_entry.assign(size, 0);
    mask = size - 1;
    for (size_t n = 0; n < entries.size(); ++n) {
      const entry& e = entries[n];
      const uint64_t hash = hash_text(e.line, e.key_length);
      const size_t i = find({e.line, e.key_length}, hash);
      tags[i] = tag_of(hash);
      slot_entry[i] = static_cast<uint32_t>(n);
    }
  }

  void add_line(std::string_view line) {
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) return;  // its key would hold the line end: never a title
    const std::string_view key = line.substr(0, cut);
    if (2 * (entries.size() + 1) > tags.size()) grow();
    const uint64_t hash = hash_text(key.data(), key.size());
    const size_t i = find(key, hash);
    if (tags[i] != 0) return;  // the first line with this key wins
    const char* copy = text.copy(line);
    if (!copy || entries.size() >= UINT32_MAX) throw std::bad_alloc();
    tags[i] = tag_of(hash);
    slot_entry[i] = static_cast<uint32_t>(entries.size());
    entries.push_back(
        {copy, static_cast<uint32_t>(cut), static_cast<uint32_t>(line.size() - cut - 1)});
  }

  arena text;
  std::vector<entry> entries;
  std::vector<uint16_t> tags;
  std::vector<uint32_t> slot_entry;
  size_t mask = 0;
};

description_index::description_index(file_system& fs, std::string dos_path)
    : fs_(fs), dos_path_(std::move(dos_path)) {}
description_index::~description_index() = default;

const description_index::index& description_index::loaded() {
  if (!index_) {
    auto built = std::make_unique<index>();
    int error = 0;
    // A file that cannot be opened means no descriptions, silently; a read
    // error keeps the lines read before it.
    if (auto source = fs_.open_read(dos_path_, error)) {
      line_reader reader(*source);
      std::string_view line;
      while (reader.next(line)) built->add_line(line);
    }
    index_ = std::move(built);
  }
  return *index_;
}

void description_index::get_description(song& s) {
  const index& found = loaded();
  s.description = {};
  if (!s.title || found.entries.empty()) return;
  const std::string_view title(s.title);
  const size_t i = found.find(title, hash_text(title.data(), title.size()));
  if (found.tags[i] == 0) return;
  const index::entry& e = found.entries[found.slot_entry[i]];
  // Even an empty description points into the line, so it reads as present.
  s.description = {e.line + e.key_length + 1, e.description_length};
}

void description_index::prepare() { loaded(); }

}  // namespace catlog
