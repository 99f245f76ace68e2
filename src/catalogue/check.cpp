#include "catalogue/check.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "catalogue/configuration.h"
#include "catalogue/records.h"
#include "catalogue/scanner.h"
#include "catalogue/walk.h"
#include "listing/list_search.h"
#include "listing/list_writer.h"
#include "platform/dos_pattern.h"
#include "platform/errors.h"
#include "platform/text_file.h"
#include "text/unicode.h"

namespace catlog {

namespace {

bool holds_separator(std::string_view text) { return text.find_first_of("\\/") != text.npos; }

std::string_view without_mark(std::string_view key) {
  return key.starts_with(utf8_byte_order_mark) ? key.substr(utf8_byte_order_mark.size()) : key;
}

// Collects the report and hands it to the console in large pieces: a file
// with many faults must not cost a write per line.
class report {
 public:
  explicit report(console& con) : con_(con) {}
  ~report() { flush(); }
  report(const report&) = delete;
  report& operator=(const report&) = delete;

  // One line: "file:line: " (no line number when `line` is 0), then `text`.
  void say(std::string_view file, size_t line, std::string_view text) {
    text_.append(file);
    text_ += ':';
    if (line != 0) text_ += std::to_string(line) + ":";
    text_ += ' ';
    text_.append(text);
    text_ += '\n';
    if (text_.size() >= 1 << 16) flush();
  }

 private:
  void flush() {
    if (!text_.empty()) con_.out(text_);
    text_.clear();
  }
  console& con_;
  std::string text_;
};

// Keeps what a walk reports, to be said as lines of the check.
class collecting_console final : public console {
 public:
  void out(std::string_view text) override { text_.append(text); }
  void err(std::string_view text) override { text_.append(text); }
  // The lines collected since the last call.
  std::vector<std::string> take_lines() {
    std::vector<std::string> lines;
    size_t begin = 0;
    for (size_t end; (end = text_.find('\n', begin)) != text_.npos; begin = end + 1)
      lines.push_back(text_.substr(begin, end - begin));
    text_.clear();
    return lines;
  }

 private:
  std::string text_;
};

// Where a file that cannot be used leaves the job, after its fix.
std::string cannot_use(file_system& fs, std::string_view name, std::string_view action, int error) {
  std::string text = std::string(action) + ": " + error_text(error);
  const std::string fix = file_fix(fs, name, error);
  if (!fix.empty()) text += "; " + fix;
  return text + "; catlog -c fails and keeps the older list";
}

class drive_list_check final : public drive_list_visitor {
 public:
  drive_list_check(file_system& fs, report& out) : fs_(fs), out_(out) {}

  // The songs the walk found, once run() has been.
  const song* songs() const { return found_.firstperson ? found_.firstperson->firstsong : nullptr; }

  // True when catlog -c would scan every prefix, ignore nothing and write a
  // list that holds songs.
  bool run() {
    if (!setup_catalogue(found_)) throw std::bad_alloc();
    const drive_list_totals totals = read_drive_list(fs_, *this);
    if (!totals.failure.ok()) {
      out_.say("drives.ini", 0,
               cannot_use(fs_, "drives.ini", totals.opened ? "cannot be read" : "cannot be opened",
                          totals.failure.code()));
      return false;
    }
    summarise(totals);
    // The job writes a list when at least one prefix could be searched.
    const bool one_searched =
        std::any_of(seen_.begin(), seen_.end(), [](const auto& seen) { return seen.second.ok; });
    const bool songs = totals.prefixes > 0 && say_songs(one_searched);
    return faults_ == 0 && totals.ignored == 0 && songs;
  }

  bool prefix(std::string_view prefix, size_t line) override {
    auto [first, fresh] = seen_.try_emplace(std::string(prefix), first_seen{line, false});
    if (fresh) {
      first->second.ok = check_folder(prefix, line);
    } else {
      out_.say("drives.ini", line,
               "scans " + quoted(prefix) + " again (first on line " +
                   std::to_string(first->second.line) + "), so its songs are listed twice");
    }
    if (!first->second.ok) ++faults_;
    return true;
  }

  void ignored(std::string_view token, size_t line, std::string_view reason) override {
    out_.say("drives.ini", line, "ignores " + quoted(token) + ": " + std::string(reason));
  }

  void long_line(size_t line, const std::vector<std::string>& pieces) override {
    std::string text = "longer than " + std::to_string(line_piece_max) +
                       " characters, so it is read as " + std::to_string(pieces.size()) +
                       " lines: ";
    for (size_t i = 0; i < pieces.size(); ++i) text += (i ? ", " : "") + quoted(pieces[i]);
    out_.say("drives.ini", line, text);
  }

 private:
  // Says where `prefix` leads; true when its folder can be searched and the
  // prefix is no mistake.
  bool check_folder(std::string_view prefix, size_t line) {
    const std::string scans = "scans " + quoted(prefix);
    if (prefix.size() > max_prefix_length) {
      out_.say("drives.ini", line, scans + prefix_fault(fs_, prefix, ENAMETOOLONG));
      return false;
    }
    const std::string search_text = std::string(prefix) + "*.*";
    const std::string_view folder_text = split_search_text(search_text).prefix;
    const std::string_view name = prefix.substr(folder_text.size());
    result<std::unique_ptr<dir_search>> started = fs_.find_first(search_text, scan_mask);
    if (!started) {
      out_.say("drives.ini", line, scans + prefix_fault(fs_, prefix, started.error().code()));
      return false;
    }
    std::unique_ptr<dir_search> search = std::move(*started);
    result<std::string> folder = fs_.host_path(folder_text);
    const std::string where = scans + ", folder " + folder.value_or(std::string(folder_text));
    if (name.empty()) {
      out_.say("drives.ini", line, where + ": can be read");
      return walk(prefix, line);
    }
    if (ends_with_blank(prefix)) {
      out_.say("drives.ini", line, scans + blank_after_prefix(fs_, prefix));
      return false;
    }
    size_t matches = 0;
    dir_entry entry;
    while (search->find_next(entry)) {
      if (entry.name != "." && entry.name != "..") ++matches;
    }
    out_.say("drives.ini", line,
             where + ": only the entries whose names begin with " + quoted(name) + " (" +
                 std::to_string(matches) + " now); end a folder with \\ to scan inside it");
    search.reset();
    return walk(prefix, line);
  }

  // Walks the tree as the job does, and says what the walk reports below
  // the prefix (folders that cannot be read, names left out); true when the
  // walk reported nothing that makes the job fail.
  bool walk(std::string_view prefix, size_t line) {
    collecting_console walk_said;
    const scan_outcome outcome =
        get_dir(found_, *found_.firstperson, prefix, fs_, walk_said, fs_.search_threads());
    for (const std::string& said : walk_said.take_lines())
      out_.say("drives.ini", line, "below " + quoted(prefix) + ": " + said);
    return outcome == scan_outcome::complete;
  }

  // Says how many songs the job would list and whether the longest title
  // leaves room for the sizes in a result line; false when there is none.
  // Without a prefix that could be searched the job writes no list at all.
  bool say_songs(bool one_searched) {
    uint64_t songs = 0;
    size_t widest = 0;
    std::string_view longest;
    for (const song* s = found_.firstperson->firstsong; s; s = s->next) {
      ++songs;
      const size_t columns = text_columns(s->title);
      if (columns > widest || (columns == widest && s->title < longest)) {
        widest = columns;
        longest = s->title;
      }
    }
    if (songs == 0) {
      out_.say("songs", 0,
               one_searched ? "none found; catlog -c writes an empty list"
                            : "none found; catlog -c fails and keeps the older list");
      return false;
    }
    out_.say("songs", 0, std::to_string(songs) + " found");
    // A result line is cut to found_width columns, and every song line puts
    // its size after a name column as wide as the widest title.
    if (widest + size_columns > found_width) {
      out_.say("songs", 0,
               "the longest title, " + quoted(longest) + ", takes " + std::to_string(widest) +
                   " columns; the name column is as wide, so a result line of " +
                   std::to_string(found_width) +
                   " columns cuts the size off every song: shorten that name to " +
                   std::to_string(found_width - size_columns) + " columns or fewer");
    }
    return true;
  }

  void summarise(const drive_list_totals& totals) {
    if (totals.prefixes == 0) {
      out_.say("drives.ini", 0, "no path to scan; catlog -c fails and keeps the older list");
      return;
    }
    out_.say("drives.ini", 0,
             std::to_string(totals.prefixes) + " path" + (totals.prefixes == 1 ? "" : "s") +
                 " to scan, " + std::to_string(faults_) + " with a fault; " +
                 std::to_string(totals.ignored) + " ignored");
  }

  file_system& fs_;
  report& out_;
  struct first_seen {
    size_t line;
    bool ok;  // its folder can be scanned
  };
  std::map<std::string, first_seen, std::less<>> seen_;
  size_t faults_ = 0;
  catalogue found_;  // what the job would list
};

class description_check {
 public:
  // `songs` are those the walk found: a key that matches none of them may
  // match one stored in another normalization form.
  description_check(file_system& fs, report& out, const song* songs) : fs_(fs), out_(out) {
    for (const song* s = songs; s; s = s->next) {
      if (is_ascii(s->title)) continue;
      titles_.insert(s->title);
      by_composed_form_.emplace(to_utf8(to_nfc(s->title)), s->title);
    }
  }

  // True when catlog -c can use desc.ini, or there is none.
  bool run() {
    result<std::unique_ptr<byte_source>> file = open_configuration(fs_, "desc.ini", true);
    if (!file) {
      const int error = file.error().code();
      if (error == ENOENT || error == ENOTDIR) {
        out_.say("desc.ini", 0, "not found; no song gets a description");
        return true;
      }
      out_.say("desc.ini", 0, cannot_use(fs_, "desc.ini", "cannot be opened", error));
      return false;
    }
    line_reader reader(**file);
    std::string_view piece;
    size_t complete_lines = 0;
    bool continues = false;  // the piece before did not end its line
    bool told_long = false;
    while (reader.next(piece)) {
      const size_t line = complete_lines + 1;
      const bool ends = !piece.empty() && piece.back() == '\n';
      if (ends) {
        ++complete_lines;
        piece.remove_suffix(1);
      }
      if (continues) {
        if (!told_long) {
          said(line, "longer than " + std::to_string(line_piece_max) +
                         " characters; its description is cut there, and the rest is read as "
                         "lines of their own");
        }
        told_long = true;
      } else {
        told_long = false;
        if (!piece.empty()) check_line(piece, line);
      }
      continues = !ends;
    }
    find_repeats();
    std::stable_sort(said_.begin(), said_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [line, text] : said_) out_.say("desc.ini", line, text);
    if (reader.error() != 0) {
      out_.say("desc.ini", 0, cannot_use(fs_, "desc.ini", "cannot be read", reader.error()));
    }
    out_.say("desc.ini", 0,
             std::to_string(keys_) + (keys_ == 1 ? " key, " : " keys, ") + std::to_string(never_) +
                 " never matching, " + std::to_string(again_) + " given again");
    return reader.error() == 0;
  }

 private:
  void check_line(std::string_view text, size_t line) {
    ++keys_;
    const size_t equals = text.find('=');
    if (equals == text.npos) {
      ++never_;
      said(line, quoted(text) + " has no \"=\", so it never matches");
      return;
    }
    const std::string_view key = text.substr(0, equals);
    std::string reasons = never_matching(key);
    if (!reasons.empty()) {
      ++never_;
      said(line, "key " + quoted(without_mark(key)) + " never matches: " + reasons);
      return;
    }
    const std::string form = other_form(key);
    if (!form.empty()) said(line, "key " + quoted(key) + " matches no song: " + form);
    keys_at_.push_back({keys_text_.size(), key.size(), line});
    keys_text_.append(key);
  }

  // Says of every key given before where it was given first. Sorting costs
  // n log n however the file was written.
  void find_repeats() {
    std::vector<size_t> order(keys_at_.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto key = [this](size_t i) {
      return std::string_view(keys_text_).substr(keys_at_[i].offset, keys_at_[i].size);
    };
    // Equal keys keep their file order, so a run starts with the one used.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return key(a) < key(b); });
    size_t first = 0;
    for (size_t i = 0; i < order.size(); ++i) {
      if (i == 0 || key(order[i]) != key(first)) {
        first = order[i];
        continue;
      }
      ++again_;
      said(keys_at_[order[i]].line, "key " + quoted(key(first)) + " given again (first on line " +
                                        std::to_string(keys_at_[first].line) +
                                        "); only the first description is used");
    }
  }

  void said(size_t line, std::string text) { said_.emplace_back(line, std::move(text)); }

  // Why no song's title (a file name in lower case holding ".mp3") can equal
  // `key`; empty when one can.
  static std::string never_matching(std::string_view key) {
    std::string reasons;
    auto add = [&](std::string_view reason) {
      if (!reasons.empty()) reasons += "; ";
      reasons += reason;
    };
    if (key.empty()) add("it is empty");
    if (key.starts_with(utf8_byte_order_mark)) add("a UTF-8 byte-order mark stands before it");
    const std::string lowered = lower_case(without_mark(key));
    if (lowered != without_mark(key)) {
      add("capital letters (titles are in lower case: write it as " + quoted(lowered) + ")");
    }
    if (!key.empty() && is_blank(key.back())) add("a blank before \"=\"");
    if (holds_separator(key)) add("a file name holds no \\ or /");
    if (!key.empty() && !is_song_name(key)) add("no \".mp3\" in it, so it names no song");
    return reasons;
  }

  // A title keeps the form its file name was stored in: an accent stored as a
  // character of its own after its letter (NFD, as some hosts and tools write
  // names) is other bytes than the letter and accent in one character (NFC).
  // When `key` matches no title found but a title in another form is the
  // same text, says so and how to write the key; else empty.
  std::string other_form(std::string_view key) const {
    if (is_ascii(key) || titles_.contains(std::string(key))) return {};
    const auto same = by_composed_form_.find(to_utf8(to_nfc(key)));
    if (same == by_composed_form_.end()) return {};
    const std::string_view title = same->second;
    const bool composed = to_utf8(to_nfc(title)) == title;
    const bool decomposed = to_utf8(to_nfd(title)) == title;
    const char* form = composed ? "composed" : decomposed ? "decomposed" : "partly composed";
    return "the song " + quoted(title) + " is stored in " + form +
           " form, other bytes for the same letters; write the key as " + quoted(title);
  }

  file_system& fs_;
  report& out_;
  struct key_at {
    size_t offset;  // in keys_text_
    size_t size;
    size_t line;
  };
  std::unordered_set<std::string> titles_;  // the titles found beyond ASCII
  std::unordered_map<std::string, std::string_view> by_composed_form_;  // NFC: a title
  std::string keys_text_;  // every key that can match, one after another
  std::vector<key_at> keys_at_;
  std::vector<std::pair<size_t, std::string>> said_;  // line, message
  size_t keys_ = 0;
  size_t never_ = 0;
  size_t again_ = 0;
};

}  // namespace

bool check_configuration(file_system& fs, console& con) {
  report out(con);
  drive_list_check drives(fs, out);
  const bool drives_ok = drives.run();
  const bool descriptions_ok = description_check(fs, out, drives.songs()).run();
  return drives_ok && descriptions_ok;
}

}  // namespace catlog
