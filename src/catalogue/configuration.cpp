/*
 * Reads drives.ini for both the catalogue job and the check, and phrases what each prefix leads
 * to. open_configuration reads ahead up to the length of a UTF-8 byte-order mark, refuses text
 * that looks like UTF-16, optionally drops the mark, and replays the head before the rest.
 * read_drive_list takes the file in pieces from line_reader and splits each piece on "=" into
 * tokens. It hands each path prefix, each ignored path-like token and each over-long line to a
 * drive_list_visitor, counting them in drive_list_totals. prefix_fault, blank_after_prefix and
 * scans_at build a prefix's message, and file_fix with configuration_failure add a fix to an error
 * about a whole file.
 */
#include "catalogue/configuration.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "catalogue/scanner.h"
#include "platform/ascii.h"
#include "platform/dos_pattern.h"
#include "platform/errors.h"
#include "platform/host_advice.h"
#include "platform/text_file.h"

namespace catlog {

namespace {

// Only the second byte decides: "C:", "Q:\nowhere\" and "1:x" all count as prefixes, whatever
// their first byte.
bool is_prefix_token(std::string_view token) { return token.size() >= 2 && token[1] == ':'; }

bool looks_like_utf16(std::string_view head) {
  if (head.size() < 2) return false;
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
  // ASCII text stored as UTF-16 has a zero byte beside each character, so exactly one zero among
  // the first two bytes marks it. Two zeros or none do not.
  return (head[0] == '\0') != (head[1] == '\0');
}

// Hands out the bytes read ahead to look at the encoding, then the rest.
class replayed_source final : public byte_source {
 public:
  replayed_source(std::unique_ptr<byte_source> rest, std::string head, int error)
      : rest_(std::move(rest)), head_(std::move(head)), error_(error) {}

  // The head goes out first, possibly over several calls. A read-ahead failure is handed on only
  // after the head is used up, so bytes read before it still reach the caller.
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    if (at_ < head_.size()) {
      const size_t n = std::min(size, head_.size() - at_);
      std::memcpy(buffer, head_.data() + at_, n);
      at_ += n;
      return static_cast<ptrdiff_t>(n);
    }
    if (error_ != 0) {
      error = error_;
      return -1;
    }
    return rest_->read(buffer, size, error);
  }

 private:
  std::unique_ptr<byte_source> rest_;
  std::string head_;
  size_t at_ = 0;
  int error_;  // a failed read ahead, handed on after the head
};

// The folder part of `prefix` and the start of the names it looks for.
search_parts parts_of(std::string_view prefix, std::string& search_text) {
  search_text.assign(prefix);
  search_text += "*.*";
  return split_search_text(search_text);
}

// The folder's host path, or empty when it has none (`failure` says why).
std::string host_folder_of(file_system& fs, std::string_view folder_text, status& failure) {
  result<std::string> folder = fs.host_path(folder_text);
  failure = folder.error();
  return folder ? *folder : std::string();
}

// How to write the host path `path` as a path on drive C:.
std::string host_path_advice(file_system& fs, std::string_view path) {
  // A root of "/" is treated as empty so every absolute path starts with it. The byte after the
  // root must be "/" or the end, so a root /data would not claim /database. For C: at /,
  // "/srv/music/" becomes "C:\srv\music\", and "/" alone becomes "C:\".
  result<std::string> root = fs.host_path("C:\\");
  if (root) {
    const std::string_view r = *root == "/" ? std::string_view() : std::string_view(*root);
    if (path.starts_with(r) && (path.size() == r.size() || path[r.size()] == '/')) {
      std::string dos = "C:";
      for (char c : path.substr(r.size())) dos += c == '/' ? '\\' : c;
      if (dos == "C:") dos += '\\';
      return "write it as " + dos;
    }
  }
  return std::string(fs.advice().no_drive_letter);
}

// Why a token that is no path prefix is ignored; empty when it does not
// look like a path at all. `token` loses a byte-order mark it begins with.
std::string ignored_reason(file_system& fs, std::string_view& token) {
  // The order of tests sets the reason. A mark before a prefix wins, then a blank before one, then
  // a leading "/", then any separator. token.front() is safe because read_tokens never passes an
  // empty token.
  const size_t start = token.find_first_not_of(" \t");
  if (token.starts_with(utf8_byte_order_mark) &&
      is_prefix_token(token.substr(utf8_byte_order_mark.size()))) {
    // Removed so the message quotes the token as it would read without the mark; the token is
    // still not counted as a prefix.
    token.remove_prefix(utf8_byte_order_mark.size());
    return "a UTF-8 byte-order mark stands before it; save drives.ini without one";
  }
  if (start != token.npos && start > 0 && is_prefix_token(token.substr(start)))
    return "a blank before the drive letter";
  if (token.front() == '/') return "a host path; " + host_path_advice(fs, token);
  if (token.find_first_of("\\/") != token.npos)
    return "not a path prefix, whose second character is \":\"";
  return {};
}

// Hands every token of one line (without its line end) to `visit`; false
// when the visitor stopped.
bool read_tokens(file_system& fs, std::string_view line, size_t number, drive_list_visitor& visit,
                 drive_list_totals& totals) {
  // Only an exact section line is skipped, ignoring case; "[drives] " with a trailing blank goes
  // on to be split, but yields no token that looks like a path.
  if (equal_ignoring_case(line, "[DRIVES]")) return true;
  while (!line.empty()) {
    // Runs of "=" act as one separator, so "1=C:\A\==C:\B\=" gives the tokens "1", "C:\A\" and
    // "C:\B\" and no empty one.
    const size_t begin = line.find_first_not_of('=');
    if (begin == line.npos) break;
    const size_t end = std::min(line.find('=', begin), line.size());
    std::string_view token = line.substr(begin, end - begin);
    line.remove_prefix(end);
    if (is_prefix_token(token)) {
      ++totals.prefixes;
      // A visitor that returns false ends the whole read; read_drive_list then marks the totals as
      // stopped.
      if (!visit.prefix(token, number)) return false;
      continue;
    }
    const std::string reason = ignored_reason(fs, token);
    // Tokens such as "1", "x" or "last" are neither counted nor reported.
    if (reason.empty()) continue;
    ++totals.ignored;
    visit.ignored(token, number, reason);
  }
  return true;
}

}  // namespace

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

result<std::unique_ptr<byte_source>> open_configuration(file_system& fs, std::string_view name,
                                                        bool skip_utf8_mark) {
  result<std::unique_ptr<byte_source>> opened = fs.open_read(name);
  if (!opened) return opened;
  std::unique_ptr<byte_source>& file = *opened;
  std::string head(utf8_byte_order_mark.size(), '\0');
  size_t got = 0;
  int read_error = 0;
  // A read may return fewer bytes than asked, so it loops. A return of zero or less ends it, and a
  // failure is kept in read_error to be raised after the head is replayed.
  while (got < head.size()) {
    const ptrdiff_t n = file->read(head.data() + got, head.size() - got, read_error);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  // A file shorter than two bytes is never taken for UTF-16.
  if (looks_like_utf16(head)) return status(error_utf16_text, "open", name);
  // The mark is dropped only when all three bytes match. drives.ini passes false, so its mark
  // reaches the tokens and ignored_reason names it.
  if (skip_utf8_mark && head == utf8_byte_order_mark) head.clear();
  return std::make_unique<replayed_source>(std::move(file), std::move(head), read_error);
}

// An empty fix for other codes means configuration_failure adds neither a fix nor the pointer to
// the check.
std::string file_fix(file_system& fs, std::string_view name, int error) {
  switch (error) {
    case error_utf16_text:
      return "save it as UTF-8 or ANSI";
    case ENOENT:
    case ENOTDIR: {
      result<std::string> path = fs.host_path(name);
      return "catlog looks for it in the working folder" + (path ? ": " + *path : std::string());
    }
    case EISDIR:
    case error_not_regular_file:
      return "make it a text file";
    case EACCES:
    case EPERM:
      return "let the user who runs catlog read it";
    default:
      return {};
  }
}

std::string configuration_failure(file_system& fs, const status& failure) {
  std::string line = failure.message();
  const std::string fix = file_fix(fs, failure.path(), failure.code());
  // Only a mistake in the file itself is worth a look with the check.
  if (!fix.empty()) line += "; " + fix + "; see catlog --check";
  return line + "\n";
}

std::string prefix_fault(file_system& fs, std::string_view prefix, int error) {
  // Too long is judged before the folder is looked up.
  if (prefix.size() > max_prefix_length) {
    return ": longer than " + std::to_string(max_prefix_length) +
           " characters, so it is not scanned";
  }
  std::string search_text;
  const search_parts parts = parts_of(prefix, search_text);
  status unmapped;
  const std::string folder = host_folder_of(fs, parts.prefix, unmapped);
  if (folder.empty()) {
    // Only a missing host path for a letter drive is read as an unmapped drive. The letter is
    // raised so "d:\" also advises DOSDRIVE_D, and any other failure gives its error text.
    if (unmapped.code() == ENOENT && is_ascii_letter(prefix[0])) {
      return ": " + fs.advice().missing_drive(ascii_upper(prefix[0]));
    }
    return ": " + error_text(unmapped.code());
  }
  // The folder exists as a host path, so the fault is the caller's error from reading it, such as
  // "No such file or directory" for C:\MP4\.
  return ", folder " + folder + ": " + error_text(error);
}

bool ends_with_blank(std::string_view prefix) {
  std::string search_text;
  const search_parts parts = parts_of(prefix, search_text);
  return prefix.size() > parts.prefix.size() && is_blank(prefix.back());
}

std::string blank_after_prefix(file_system& fs, std::string_view prefix) {
  std::string search_text;
  const search_parts parts = parts_of(prefix, search_text);
  status ignored;
  return ", folder " + host_folder_of(fs, parts.prefix, ignored) +
         ": a blank after the path, so it finds only names that begin with " +
         quoted(prefix.substr(parts.prefix.size())) + "; remove the blank";
}

std::string scans_at(size_t line, std::string_view prefix) {
  return "drives.ini:" + std::to_string(line) + ": scans " + quoted(prefix);
}

drive_list_totals read_drive_list(file_system& fs, drive_list_visitor& visit) {
  drive_list_totals totals;
  result<std::unique_ptr<byte_source>> file = open_configuration(fs, "drives.ini", false);
  if (!file) {
    // opened stays false, which tells the caller that the file itself could not be used.
    totals.failure = file.error();
    return totals;
  }
  totals.opened = true;
  line_reader reader(**file);
  std::string_view piece;
  size_t complete_lines = 0;
  std::vector<std::string> pieces;  // of the line being read
  auto line_done = [&] {
    if (pieces.size() > 1) visit.long_line(complete_lines, pieces);
    pieces.clear();
  };
  while (reader.next(piece)) {
    // The number is fixed before the piece is known to end its line, so every piece of an
    // over-long line shares one number.
    const size_t line = complete_lines + 1;
    // A piece without "\n" is the first part of a longer line or the file's last line; only the
    // "\n" is removed here.
    const bool ends = !piece.empty() && piece.back() == '\n';
    if (ends) piece.remove_suffix(1);
    pieces.emplace_back(piece);
    if (!read_tokens(fs, piece, line, visit, totals)) {
      totals.stopped = true;
      return totals;
    }
    if (ends) {
      ++complete_lines;
      // After the increment complete_lines equals this line's number, which long_line receives.
      line_done();
    }
  }
  // A last line without a line end is still counted, and reported if it was read in pieces.
  if (!pieces.empty()) {
    ++complete_lines;
    line_done();
  }
  // A read error is recorded only after every token read before it has been visited.
  if (reader.error() != 0) totals.failure = status(reader.error(), "read", "drives.ini");
  return totals;
}

}  // namespace catlog
