#include "catalogue/check.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "catalogue/scanner.h"
#include "platform/dos_pattern.h"
#include "platform/text_file.h"
#include "text/unicode.h"

namespace catlog {

namespace {

constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";
constexpr uint8_t scan_mask = attr_readonly | attr_directory | attr_archive;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool holds_separator(std::string_view text) { return text.find_first_of("\\/") != text.npos; }
bool is_prefix_token(std::string_view token) { return token.size() >= 2 && token[1] == ':'; }

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }
std::string_view without_mark(std::string_view key) {
  return key.starts_with(byte_order_mark) ? key.substr(byte_order_mark.size()) : key;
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

// Splits a drive list line as the catalogue job does: tokens are the pieces
// between runs of "=", none of them empty, nothing trimmed.
void for_each_drive_token(std::string_view line,
                          const std::function<void(std::string_view)>& take) {
  size_t pos = 0;
  while (pos < line.size()) {
    const size_t begin = line.find_first_not_of('=', pos);
    if (begin == std::string_view::npos) break;
    size_t end = line.find('=', begin);
    if (end == std::string_view::npos) end = line.size();
    take(line.substr(begin, end - begin));
    pos = end;
  }
}

bool is_section_line(std::string_view line) {
  return line.size() == 8 && equal_ignoring_case(line, "[DRIVES]");
}

class drive_list_check {
 public:
  drive_list_check(file_system& fs, report& out) : fs_(fs), out_(out) {}

  // True when drives.ini was read and every prefix in it can be scanned.
  bool run() {
    int error = 0;
    std::unique_ptr<byte_source> file = fs_.open_read("drives.ini", error);
    if (!file) {
      out_.say("drives.ini", 0,
               std::string("cannot be opened: ") + std::strerror(error) +
                   "; catlog -c fails and keeps the older list");
      return false;
    }
    line_reader reader(*file);
    std::string_view piece;
    size_t complete_lines = 0;
    while (reader.next(piece)) {
      const size_t line = complete_lines + 1;
      if (!piece.empty() && piece.back() == '\n') {
        ++complete_lines;
        piece.remove_suffix(1);
      }
      if (is_section_line(piece)) continue;
      for_each_drive_token(piece, [&](std::string_view token) { check_token(token, line); });
    }
    if (reader.error() != 0) {
      out_.say("drives.ini", 0,
               std::string("cannot be read: ") + std::strerror(reader.error()) +
                   "; catlog -c fails and keeps the older list");
      return false;
    }
    summarise();
    return faults_ == 0;
  }

 private:
  void check_token(std::string_view token, size_t line) {
    if (is_prefix_token(token)) {
      check_prefix(token, line);
    } else {
      check_ignored(token, line);
    }
  }

  void check_prefix(std::string_view prefix, size_t line) {
    ++prefixes_;
    const std::string scans = "scans " + quoted(prefix);
    auto [first, fresh] = seen_.try_emplace(std::string(prefix), first_seen{line, false});
    if (fresh) {
      first->second.ok = check_folder(prefix, line, scans);
    } else {
      out_.say("drives.ini", line,
               scans + " again (first on line " + std::to_string(first->second.line) +
                   "), so its songs are listed twice");
    }
    if (!first->second.ok) ++faults_;
  }

  // Says where `prefix` leads; true when its folder can be searched and the
  // prefix is no mistake.
  bool check_folder(std::string_view prefix, size_t line, const std::string& scans) {
    if (prefix.size() > max_prefix_length) {
      out_.say("drives.ini", line,
               scans + ": longer than " + std::to_string(max_prefix_length) +
                   " characters, so it is not scanned");
      return false;
    }
    const std::string search_text = std::string(prefix) + "*.*";
    const std::string_view folder_text = split_search_text(search_text).prefix;
    const std::string_view name = prefix.substr(folder_text.size());
    int error = 0;
    std::optional<std::string> folder = fs_.host_path(folder_text, error);
    if (!folder) {
      if (error == ENOENT && is_ascii_letter(prefix[0])) {
        const char drive = upper(prefix[0]);
        out_.say("drives.ini", line,
                 scans + ": drive " + drive + ": is not mapped; set DOSDRIVE_" + drive +
                     " to the host folder it stands for");
      } else {
        out_.say("drives.ini", line, scans + ": " + std::strerror(error));
      }
      return false;
    }
    const std::string where = scans + ", folder " + *folder;
    std::unique_ptr<dir_search> search = fs_.find_first(search_text, scan_mask, error);
    if (!search) {
      out_.say("drives.ini", line, where + ": " + std::strerror(error));
      return false;
    }
    if (name.empty()) {
      out_.say("drives.ini", line, where + ": can be read");
      return true;
    }
    if (is_blank(prefix.back())) {
      out_.say("drives.ini", line,
               where + ": a blank after the path, so it finds only names that begin with " +
                   quoted(name) + "; remove the blank");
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
    return true;
  }

  void check_ignored(std::string_view token, size_t line) {
    std::string reason;
    const size_t start = token.find_first_not_of(" \t");
    if (token.starts_with(byte_order_mark) && is_prefix_token(token.substr(3))) {
      token.remove_prefix(byte_order_mark.size());
      reason = "a UTF-8 byte-order mark stands before it; save drives.ini without one";
    } else if (start != token.npos && start > 0 && is_prefix_token(token.substr(start))) {
      reason = "a blank before the drive letter";
    } else if (token.front() == '/') {
      reason = "a host path; " + host_path_advice(token);
    } else if (holds_separator(token)) {
      reason = "not a path prefix, whose second character is \":\"";
    } else {
      return;  // a key such as "1", or a blank piece
    }
    ++ignored_;
    out_.say("drives.ini", line, "ignores " + quoted(token) + ": " + reason);
  }

  // How to write the host path `path` as a path on drive C:.
  std::string host_path_advice(std::string_view path) {
    int error = 0;
    std::optional<std::string> root = fs_.host_path("C:\\", error);
    if (root) {
      const std::string_view r = *root == "/" ? std::string_view() : std::string_view(*root);
      if (path.starts_with(r) && (path.size() == r.size() || path[r.size()] == '/')) {
        std::string dos = "C:";
        for (char c : path.substr(r.size())) dos += c == '/' ? '\\' : c;
        if (dos == "C:") dos += '\\';
        return "write it as " + dos;
      }
    }
    return "write it with a drive letter that DOSDRIVE_X maps to a host folder";
  }

  void summarise() {
    if (prefixes_ == 0) {
      out_.say("drives.ini", 0, "no path to scan; catlog -c writes an empty list");
      return;
    }
    out_.say("drives.ini", 0,
             std::to_string(prefixes_) + " path" + (prefixes_ == 1 ? "" : "s") + " to scan, " +
                 std::to_string(faults_) + " with a fault; " + std::to_string(ignored_) +
                 " ignored");
  }

  file_system& fs_;
  report& out_;
  struct first_seen {
    size_t line;
    bool ok;  // its folder can be scanned
  };
  std::map<std::string, first_seen, std::less<>> seen_;
  size_t prefixes_ = 0;
  size_t faults_ = 0;
  size_t ignored_ = 0;
};

class description_check {
 public:
  explicit description_check(file_system& fs, report& out) : fs_(fs), out_(out) {}

  void run() {
    int error = 0;
    std::unique_ptr<byte_source> file = fs_.open_read("desc.ini", error);
    if (!file) {
      out_.say("desc.ini", 0,
               error == ENOENT ? std::string("not found; no song gets a description")
                               : std::string("cannot be opened: ") + std::strerror(error) +
                                     "; no song gets a description");
      return;
    }
    line_reader reader(*file);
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
      out_.say("desc.ini", 0,
               std::string("cannot be read: ") + std::strerror(reader.error()) +
                   "; the lines before are used");
    }
    out_.say("desc.ini", 0,
             std::to_string(keys_) + (keys_ == 1 ? " key, " : " keys, ") + std::to_string(never_) +
                 " never matching, " + std::to_string(again_) + " given again");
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
    const std::string form = only_this_form(key);
    if (!form.empty())
      said(line, "key " + quoted(key) + " matches only a file name stored " + form);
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
    if (key.starts_with(byte_order_mark)) add("a UTF-8 byte-order mark stands before it");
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
  // Says which names `key` matches and how to write it for the others; empty
  // when its two forms are the same text (also when it is not valid UTF-8,
  // which has no form). The other forms are shown as titles, in lower case:
  // İ, which stays as it is, decomposes to a capital I and a dot.
  static std::string only_this_form(std::string_view key) {
    if (is_ascii(key)) return {};
    const std::string composed = to_utf8(to_nfc(key));
    const std::string decomposed = to_utf8(to_nfd(key));
    if (composed == decomposed) return {};
    const std::string as_composed = quoted(lower_case(composed));
    const std::string as_decomposed = quoted(lower_case(decomposed));
    if (key == composed) {
      return "in the same composed form as the key; for one stored decomposed, write it as " +
             as_decomposed;
    }
    if (key == decomposed) {
      return "in the same decomposed form as the key; for one stored composed, write it as " +
             as_composed;
    }
    return "in the same form as the key, neither composed nor decomposed; for one stored "
           "composed, write it as " +
           as_composed + ", for one stored decomposed, as " + as_decomposed;
  }

  file_system& fs_;
  report& out_;
  struct key_at {
    size_t offset;  // in keys_text_
    size_t size;
    size_t line;
  };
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
  const bool drives_ok = drive_list_check(fs, out).run();
  description_check(fs, out).run();
  return drives_ok;
}

}  // namespace catlog
