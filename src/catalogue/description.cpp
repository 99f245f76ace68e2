#include "catalogue/description.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "catalogue/configuration.h"
#include "catalogue/seeded_hash.h"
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

// The songs by title. Usually a hash table under the run's seed. Should the
// titles of a tree still crowd one part of it (a song further than the probe
// limit from its place), the songs are sorted by title instead, which no
// titles can slow beyond n log n.
class songs_by_title {
 public:
  songs_by_title(people& person, description_stats& stats) : stats_(stats), seed_(run_seed()) {
    for (song* s = person.firstsong; s; s = s->next) {
      s->description = {};
      entries_.push_back({s->title, s, 0, none});
    }
    size_t size = 16;
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(size, none);
    for (uint32_t i = 0; i < entries_.size() && hashed_; ++i) hashed_ = insert(i);
    if (!hashed_) sort();
    stats_.sorted = !hashed_;
  }

  size_t distinct() const { return distinct_; }

  // Calls `each(song&)` for every song titled `key`; false when there is none.
  template <typename Each>
  bool for_each_titled(std::string_view key, Each each) {
    if (!hashed_) return for_each_sorted(key, each);
    const uint64_t h = seeded_hash(key, seed_);
    const size_t mask = slots_.size() - 1;
    for (size_t probe = 0, i = h & mask; probe <= stats_.probe_limit && slots_[i] != none;
         ++probe, i = (i + 1) & mask) {
      const entry& e = entries_[slots_[i]];
      if (e.hash != h || !same(e.title, key)) continue;
      for (uint32_t at = slots_[i]; at != none; at = entries_[at].next_same) each(*entries_[at].s);
      return true;
    }
    return false;
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;

  struct entry {
    std::string_view title;
    song* s;
    uint64_t hash;
    uint32_t next_same;  // the next song of the same title, or none
  };

  bool same(std::string_view a, std::string_view b) {
    ++stats_.comparisons;
    return a == b;
  }

  bool insert(uint32_t n) {
    entry& e = entries_[n];
    e.hash = seeded_hash(e.title, seed_);
    const size_t mask = slots_.size() - 1;
    for (size_t probe = 0, i = e.hash & mask; probe <= stats_.probe_limit;
         ++probe, i = (i + 1) & mask) {
      if (slots_[i] == none) {
        slots_[i] = n;
        ++distinct_;
        return true;
      }
      entry& there = entries_[slots_[i]];
      if (there.hash == e.hash && same(there.title, e.title)) {
        e.next_same = there.next_same;
        there.next_same = n;
        return true;
      }
    }
    return false;
  }

  void sort() {
    slots_.clear();
    for (entry& e : entries_) e.next_same = none;
    std::sort(entries_.begin(), entries_.end(),
              [](const entry& a, const entry& b) { return a.title < b.title; });
    distinct_ = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (i == 0 || entries_[i].title != entries_[i - 1].title) ++distinct_;
    }
  }

  template <typename Each>
  bool for_each_sorted(std::string_view key, Each each) {
    auto first = std::lower_bound(entries_.begin(), entries_.end(), key,
                                  [this](const entry& e, std::string_view k) {
                                    ++stats_.comparisons;
                                    return e.title < k;
                                  });
    if (first == entries_.end() || !same(first->title, key)) return false;
    for (auto it = first; it != entries_.end() && it->title == key; ++it) each(*it->s);
    return true;
  }

  description_stats& stats_;
  uint64_t seed_;
  std::vector<entry> entries_;
  std::vector<uint32_t> slots_;
  bool hashed_ = true;
  size_t distinct_ = 0;
};

// The first line of each key of a desc.ini, while they fit in a budget: a
// hash table under the run's seed, keys and descriptions copied into an
// arena of its own. add() gives up when the budget is spent or a key lands
// further than the probe limit from its place.
class key_index {
 public:
  key_index(size_t budget, description_stats& stats) : budget_(budget), stats_(stats) {
    slots_.assign(1024, none);
  }

  bool add(std::string_view key, std::string_view description) {
    if (2 * (entries_.size() + 1) > slots_.size() && !grow()) return false;
    const uint64_t h = seeded_hash(key, seed_);
    size_t i = 0;
    switch (find(key, h, i)) {
      case found::yes:
        return true;  // the first line of a key wins
      case found::no:
        break;
      case found::too_far:
        return false;
    }
    used_ += key.size() + description.size() + 2 + sizeof(entry) + 2 * sizeof(uint32_t);
    if (used_ > budget_) return false;
    const char* k = text_.copy(key);
    const char* d = text_.copy(description);
    if (!k || !d) return false;
    slots_[i] = static_cast<uint32_t>(entries_.size());
    entries_.push_back({{k, key.size()}, {d, description.size()}, h, std::string_view()});
    return true;
  }

  // The description of the first line whose key is `title`, copied once into
  // `memory`; nullptr when there is none, with `out_of_memory` set when the
  // copy failed.
  const std::string_view* lookup(std::string_view title, arena& memory, bool& out_of_memory) {
    size_t i = 0;
    if (find(title, seeded_hash(title, seed_), i) != found::yes) return nullptr;
    entry& e = entries_[slots_[i]];
    if (!e.copied.data()) {
      const char* copy = memory.copy(e.description);
      if (!copy) {
        out_of_memory = true;
        return nullptr;
      }
      e.copied = {copy, e.description.size()};
    }
    return &e.copied;
  }

 private:
  static constexpr uint32_t none = UINT32_MAX;
  enum class found { yes, no, too_far };

  struct entry {
    std::string_view key;
    std::string_view description;
    uint64_t hash;
    std::string_view copied;  // in the catalogue, once a title asked for it
  };

  // The slot of `key`, or the empty one where it would go.
  found find(std::string_view key, uint64_t h, size_t& i) {
    const size_t mask = slots_.size() - 1;
    i = h & mask;
    for (size_t probe = 0; probe <= stats_.probe_limit; ++probe, i = (i + 1) & mask) {
      if (slots_[i] == none) return found::no;
      const entry& e = entries_[slots_[i]];
      if (e.hash != h) continue;
      ++stats_.comparisons;
      if (e.key == key) return found::yes;
    }
    return found::too_far;
  }

  bool grow() {
    used_ += slots_.size() * sizeof(uint32_t);
    if (used_ > budget_) return false;
    slots_.assign(slots_.size() * 2, none);
    for (uint32_t n = 0; n < entries_.size(); ++n) {
      size_t i = 0;
      if (find(entries_[n].key, entries_[n].hash, i) != found::no) return false;
      slots_[i] = n;
    }
    return true;
  }

  size_t budget_;
  description_stats& stats_;
  uint64_t seed_ = run_seed();
  size_t used_ = 0;
  arena text_;
  std::vector<entry> entries_;
  std::vector<uint32_t> slots_;
};

scan_outcome match_lines_to_titles(people& person, arena& memory, file_system& fs, console& con,
                                   std::string_view dos_path, description_stats& stats_out);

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
  // Most desc.ini files are small beside the catalogue: their keys are
  // indexed, and each title is looked up in chain order. One larger than the
  // catalogue is read again and matched line by line against the titles, so
  // memory follows the catalogue whatever the file.
  const size_t budget =
      stats->key_budget ? stats->key_budget : std::max(size_t{8} << 20, memory.taken());
  key_index keys(budget, *stats);
  line_reader reader(*file);
  std::string_view line;
  bool indexed = true;
  while (indexed && reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    indexed = keys.add(line.substr(0, cut), description);
  }
  if (reader.error() != 0) {
    report_file(fs, con, "cant read", reader.error());
    return scan_outcome::failed;
  }
  if (!indexed) {
    file.reset();
    stats->by_titles = true;
    return match_lines_to_titles(person, memory, fs, con, dos_path, *stats);
  }
  bool out_of_memory = false;
  for (song* s = person.firstsong; s; s = s->next) {
    const std::string_view* description = keys.lookup(s->title, memory, out_of_memory);
    s->description = description ? *description : std::string_view();
    if (out_of_memory) {
      con.error_report("Out of memory!", ENOMEM);
      return scan_outcome::failed;
    }
  }
  return scan_outcome::complete;
}

namespace {

// Reads `dos_path` again and matches each line against the titles.
scan_outcome match_lines_to_titles(people& person, arena& memory, file_system& fs, console& con,
                                   std::string_view dos_path, description_stats& stats_out) {
  description_stats* stats = &stats_out;
  int error = 0;
  std::unique_ptr<byte_source> file = open_configuration(fs, dos_path, true, error);
  if (!file) {
    report_file(fs, con, "cant open", error);
    return scan_outcome::failed;
  }
  songs_by_title songs(person, *stats);

  // Once every title has its first matching line, no later line can change
  // anything.
  size_t undescribed = songs.distinct();
  line_reader reader(*file);
  std::string_view line;
  while (undescribed > 0 && reader.next(line)) {
    ++stats->lines;
    const size_t cut = line.find('=');
    if (cut == std::string_view::npos) continue;  // its key holds the line end: never a title
    const std::string_view key = line.substr(0, cut);
    std::string_view description = line.substr(cut + 1);
    description = description.substr(0, description.find(end_of_text));
    const char* copy = nullptr;
    bool out_of_memory = false;
    songs.for_each_titled(key, [&](song& s) {
      if (s.has_description() || out_of_memory) return;  // an earlier line won
      if (!copy) {
        copy = memory.copy(description);
        if (!copy) {
          out_of_memory = true;
          return;
        }
        --undescribed;
      }
      s.description = {copy, description.size()};
    });
    if (out_of_memory) {
      con.error_report("Out of memory!", ENOMEM);
      return scan_outcome::failed;
    }
  }
  if (reader.error() != 0) {
    report_file(fs, con, "cant read", reader.error());
    return scan_outcome::failed;
  }
  return scan_outcome::complete;
}

}  // namespace

}  // namespace catlog
