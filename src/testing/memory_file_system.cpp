/*
 * An in-memory file system for tests. It is a tree of nodes, all owned by nodes_, addressed by DOS
 * paths that split_dos_path maps to host paths through a drive_map. Setup calls (add_dir,
 * add_file, add_entry, add_link, fail_with, inject) build the tree with names taken exactly, and
 * record faults keyed by host path. The file_system calls (find_first, open_read, create, remove)
 * walk the drive's base exactly and the rest with case folding, then check faults at named points.
 * Writes go to a hidden temporary entry that commit renames over the target, except for
 * system-attributed entries, which are written in place.
 */
#include "testing/memory_file_system.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "platform/dos_pattern.h"
#include "platform/errors.h"

namespace catlog {

namespace {

using node = memory_file_system::node;

// Only drive C has a root, the tree's top. The working folder is that same top.
drive_map default_map() {
  drive_map map;
  map.root_of = [](char drive) -> std::optional<std::string> {
    if (drive == 'C') return std::string("/");
    return std::nullopt;
  };
  map.working_directory = "/";
  return map;
}

std::vector<std::string> host_names(std::string_view host_path) {
  std::vector<std::string> names;
  size_t start = 0;
  // The bound is <= so the name after the last slash is still taken. Empty names from leading,
  // doubled or trailing slashes are dropped, so "/srv/music/" gives {"srv", "music"}.
  while (start <= host_path.size()) {
    size_t end = host_path.find('/', start);
    if (end == std::string_view::npos) end = host_path.size();
    if (end > start) names.emplace_back(host_path.substr(start, end - start));
    start = end + 1;
  }
  return names;
}

void append_host_name(std::string& path, std::string_view name) {
  // A slash is added unless the path already ends in one, so both "/" and "" plus "a" give "/a".
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
}

// One step of a lookup as the disk takes it: "." and "..", then the exact
// name, then (when folding) the first name in byte order equal without
// regard to case. `stored` receives the name as the directory holds it.
node* lookup(node* dir, const std::string& name, bool fold_case,
             const std::string** stored = nullptr) {
  if (stored) *stored = &name;
  if (name == ".") return dir;
  // At the top of the tree this returns the same directory, because new_node makes a parentless
  // node its own parent.
  if (name == "..") return dir->parent;
  auto exact = dir->children.find(name);
  if (exact != dir->children.end()) return exact->second;
  if (fold_case) {
    // children is a std::map, so the loop runs in byte order and the first case-insensitive match
    // wins.
    for (const auto& [child_name, child] : dir->children) {
      if (equal_ignoring_case(child_name, name)) {
        if (stored) *stored = &child_name;
        return child;
      }
    }
  }
  return nullptr;
}

// Walks the first `count` of `names` from `start`; each step must look
// inside a readable directory. Appends the names as stored to `path` when it
// is given.
node* walk(node* start, const std::vector<std::string>& names, size_t count, bool fold_case,
           int& error, std::string* path = nullptr) {
  node* at = start;
  for (size_t i = 0; i < count; ++i) {
    // The checks come before each step, so the final node need be neither a directory nor
    // readable. Callers such as find_first check that with usable_dir.
    if (!at->is_dir()) {
      error = ENOTDIR;
      return nullptr;
    }
    if (at->error) {
      error = at->error;
      return nullptr;
    }
    const std::string* stored = nullptr;
    node* next = lookup(at, names[i], fold_case, &stored);
    if (!next) {
      error = ENOENT;
      return nullptr;
    }
    if (path) append_host_name(*path, *stored);
    at = next;
  }
  return at;
}

// A directory to search or look inside: it must be one, and readable.
bool usable_dir(const node* dir, int& error) {
  if (!dir->is_dir()) {
    error = ENOTDIR;
    return false;
  }
  if (dir->error) {
    error = dir->error;
    return false;
  }
  return true;
}

using fault_point = memory_file_system::fault_point;

class memory_search final : public dir_search {
 public:
  memory_search(const memory_file_system& fs, node* dir, std::string path, const node* drive_root,
                std::string pattern, uint8_t mask)
      : fs_(fs),
        dir_(dir),
        path_(std::move(path)),
        drive_root_(drive_root),
        pattern_(std::move(pattern)),
        mask_(mask),
        next_(dir->children.begin()),
        dots_(dir == drive_root ? 2 : 0),
        fails_(fs.fault_at(fault_point::search, path_)) {}

  bool find_next(dir_entry& entry) override {
    // Once the fault's count of entries has been returned, this call and every later one fail, and
    // error() reports the fault's error.
    if (fails_ && returned_ >= fails_->after) {
      error_ = fails_->error;
      return false;
    }
    if (!next_entry(entry)) return false;
    ++returned_;
    return true;
  }

  int error() const override { return error_; }

  bool next_entry(dir_entry& entry) {
    while (dots_ < 2) {
      const char* name = dots_ == 0 ? "." : "..";
      const node* which = dots_ == 0 ? dir_ : dir_->parent;
      ++dots_;
      // The dot entries take their directory's attributes without the hidden bit, and their size
      // is always 0.
      const uint8_t attrib = which->attrib & ~attr_hidden;
      if (dos_pattern_match(pattern_, name) && mask_admits(attrib, mask_)) {
        entry.name = name;
        entry.attrib = attrib;
        entry.size = 0;
        return true;
      }
    }
    while (next_ != dir_->children.end()) {
      // The iterator moves on before the filters run, so a skipped child is never seen again by
      // this search.
      const auto& [name, child] = *next_++;
      if (!dos_pattern_match(pattern_, name) || !mask_admits(child->attrib, mask_)) continue;
      const bool vanished = fs_.fault_at(fault_point::vanish, child_path(name)) != nullptr;
      // A directory gone between the listing and the look is still returned
      // (its listing said what it was); opening it then fails.
      if (vanished && !child->is_dir()) continue;
      if (!is_reportable_name(name)) {
        // A name that cannot be reported is left out of the listing but counted, and
        // unreportable_names() returns that count.
        ++unreportable_;
        continue;
      }
      entry.name = name;
      // A vanished directory is reported as a plain directory of size 0, whatever its node holds.
      entry.attrib = vanished ? uint8_t{attr_directory} : child->attrib;
      entry.size = vanished ? 0 : child->size;
      return true;
    }
    return false;
  }

  result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                       uint8_t mask) override {
    // The lookup is exact, because subdir.name comes from this same listing as stored. The checks
    // that follow are made in order: vanished, not a directory, unreadable, then a search_start
    // fault.
    node* child = lookup(dir_, subdir.name, false);
    if (!child || fs_.fault_at(fault_point::vanish, child_path(subdir.name)))
      return status(ENOENT, "search", subdir.name);
    if (!child->is_dir()) return status(ENOTDIR, "search", subdir.name);
    if (child->error) return status(child->error, "search", subdir.name);
    if (const auto* f = fs_.fault_at(fault_point::search_start, child_path(subdir.name)))
      return status(f->error, "search", subdir.name);
    // A search below always uses "*.*", whatever pattern the parent search had.
    return std::make_unique<memory_search>(fs_, child, child_path(subdir.name), drive_root_, "*.*",
                                           mask);
  }

  // A link made by add_link shares its target's node, so both paths give the same id.
  std::pair<uint64_t, uint64_t> directory_id() const override { return {0, dir_->id}; }

  uint64_t unreportable_names() const override { return unreportable_; }

 private:
  std::string child_path(const std::string& name) const {
    std::string path = path_;
    append_host_name(path, name);
    return path;
  }

  const memory_file_system& fs_;
  node* dir_;
  std::string path_;
  const node* drive_root_;
  std::string pattern_;
  uint8_t mask_;
  std::map<std::string, node*>::const_iterator next_;
  int dots_;  // how many of "." and ".." are done
  const memory_file_system::fault* fails_;
  uint64_t returned_ = 0;
  int error_ = 0;
  uint64_t unreportable_ = 0;
};

// Reads a file's bytes, failing once a fault's number of bytes is read.
class faulty_source final : public byte_source {
 public:
  faulty_source(std::string data, uint64_t fail_after, int error)
      : data_(std::move(data)), fail_after_(fail_after), error_(error) {}
  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    // Once pos_ reaches the fault's byte count, this read and all later ones fail.
    if (pos_ >= fail_after_) {
      error = error_;
      return -1;
    }
    // The smallest of the request, the bytes left and the bytes before the fault. For example,
    // with 10 bytes and a fault after 4, a read of 8 returns 4 and the next read fails. If the
    // fault lies past the end, reading at the end returns 0.
    size_t n = std::min({size, data_.size() - pos_, static_cast<size_t>(fail_after_ - pos_)});
    std::memcpy(buffer, data_.data() + pos_, n);
    pos_ += n;
    return static_cast<ptrdiff_t>(n);
  }

 private:
  std::string data_;
  size_t pos_ = 0;
  uint64_t fail_after_;
  int error_;
};

// A file being written: a temporary entry in `dir` until it is committed,
// or the target itself when that is a device.
class memory_output final : public output_file {
 public:
  memory_output(const memory_file_system& fs, node* dir, std::string path, std::string name,
                std::string temp_name, node* file)
      : fs_(fs),
        dir_(dir),
        path_(std::move(path)),
        name_(std::move(name)),
        temp_name_(std::move(temp_name)),
        file_(file),
        write_fault_(fs.fault_at(fault_point::write, path_)) {}
  ~memory_output() override { abandon(); }

  bool write(const char* data, size_t size, int& error) override {
    if (!file_) {
      error = EBADF;
      return false;
    }
    size_t n = size;
    if (write_fault_) {
      // The room is the number of bytes left before the fault. For example, with after=100 and 90
      // written, a write of 20 appends 10 and then fails with the fault's error.
      const uint64_t room = write_fault_->after > written_ ? write_fault_->after - written_ : 0;
      if (room < n) n = static_cast<size_t>(room);
    }
    file_->content.append(data, n);
    file_->size = file_->content.size();
    written_ += n;
    if (n < size) {
      error = write_fault_->error;
      return false;
    }
    return true;
  }

  status commit() override {
    // A second commit, or a commit after abandon, fails with EBADF.
    if (!file_) return status(EBADF, "write", path_);
    // A close or rename fault abandons the temporary, so the older file stays in place untouched.
    for (fault_point step : {fault_point::close, fault_point::rename}) {
      if (const auto* f = fs_.fault_at(step, path_)) {
        const int error = f->error;
        abandon();
        return status(error, "write", path_);
      }
    }
    if (!temp_name_.empty()) {
      // It takes the older file's place and attributes, as a renamed file
      // keeps the mode it was given.
      auto older = dir_->children.find(name_);
      // A file with no older one gets attr_archive.
      file_->attrib = older != dir_->children.end() ? older->second->attrib : uint8_t{attr_archive};
      // This only redirects the name. The older node is still owned by nodes_ but can no longer be
      // reached from dir_.
      dir_->children[name_] = file_;
      dir_->children.erase(temp_name_);
    }
    // With file_ null, the destructor's abandon does nothing and later writes fail with EBADF.
    file_ = nullptr;
    return status();
  }

  void abandon() override {
    // An in-place target is never erased. Only a temporary entry is taken away.
    if (file_ && !temp_name_.empty()) dir_->children.erase(temp_name_);
    file_ = nullptr;
  }

 private:
  const memory_file_system& fs_;
  node* dir_;
  std::string path_;
  std::string name_;
  std::string temp_name_;  // empty when writing in place
  node* file_;             // null once committed or abandoned
  const memory_file_system::fault* write_fault_;
  uint64_t written_ = 0;
};

}  // namespace

memory_file_system::memory_file_system() : memory_file_system(default_map()) {}

memory_file_system::memory_file_system(drive_map map) : map_(std::move(map)) {
  root_ = new_node(nullptr, attr_directory);
}

memory_file_system::~memory_file_system() = default;

node* memory_file_system::new_node(node* parent, uint8_t attrib) {
  nodes_.push_back(std::make_unique<node>());
  node* made = nodes_.back().get();
  made->attrib = attrib;
  // The id is the count of nodes after the push, so ids start at 1 and no two nodes share one.
  made->id = nodes_.size();
  made->parent = parent ? parent : made;
  return made;
}

host_location memory_file_system::split_or_throw(std::string_view dos_path) const {
  std::optional<host_location> where = split_dos_path(dos_path, map_);
  if (!where) throw std::invalid_argument("unmapped drive: " + std::string(dos_path));
  // Folds the drive's base into the components and sets the base to "/". Setup then walks from the
  // tree's top with exact names, so a base "/srv/music" and a component "A" become {"srv",
  // "music", "A"}.
  std::vector<std::string> names = host_names(where->base);
  names.insert(names.end(), where->components.begin(), where->components.end());
  where->base = "/";
  where->components = std::move(names);
  return *where;
}

// Creates or finds the first `count` directories of `where`, taking names
// exactly as written.
node* memory_file_system::make_dirs(const host_location& where, size_t count) {
  node* at = root_;
  for (size_t i = 0; i < count; ++i) {
    const std::string& name = where.components[i];
    // Names are matched exactly, with no case folding, so setup names that differ only in case
    // become separate entries.
    node* next = lookup(at, name, false);
    if (!next) {
      next = new_node(at, attr_directory);
      at->children[name] = next;
    }
    // A setup path that runs through a file throws, so the test fails loudly.
    if (!next->is_dir()) throw std::invalid_argument("not a directory: " + name);
    at = next;
  }
  return at;
}

node* memory_file_system::place(std::string_view dos_path, uint8_t attrib) {
  host_location where = split_or_throw(dos_path);
  // An empty path names the drive's root. Its attributes are replaced, and it stays a directory.
  if (where.components.empty()) {
    root_->attrib = attrib | attr_directory;
    return root_;
  }
  node* dir = make_dirs(where, where.components.size() - 1);
  const std::string& name = where.components.back();
  auto found = dir->children.find(name);
  // Re-adding a directory as a directory only changes its attributes and keeps its children. Any
  // other case links a fresh node under the name in place of the old one.
  if (found != dir->children.end() && found->second->is_dir() && (attrib & attr_directory)) {
    found->second->attrib = attrib;
    return found->second;
  }
  node* made = new_node(dir, attrib);
  dir->children[name] = made;
  return made;
}

node* memory_file_system::existing(std::string_view dos_path) {
  host_location where = split_or_throw(dos_path);
  int error = 0;
  // Unlike make_dirs, this lookup folds case, and it throws when the entry is missing.
  node* found = walk(root_, where.components, where.components.size(), true, error);
  if (!found) throw std::invalid_argument("no such entry: " + std::string(dos_path));
  return found;
}

void memory_file_system::add_dir(std::string_view dos_path, uint8_t attrib) {
  place(dos_path, attrib | attr_directory);
}

void memory_file_system::add_file(std::string_view dos_path, uint64_t size, uint8_t attrib) {
  place(dos_path, attrib & ~attr_directory)->size = size;
}

void memory_file_system::add_text_file(std::string_view dos_path, std::string bytes,
                                       uint8_t attrib) {
  node* file = place(dos_path, attrib & ~attr_directory);
  file->size = bytes.size();
  file->content = std::move(bytes);
}

void memory_file_system::add_entry(std::string_view dos_dir, std::string name, uint64_t size,
                                   uint8_t attrib) {
  host_location where = split_or_throw(dos_dir);
  node* dir = make_dirs(where, where.components.size());
  // The name is stored as given, without being split or checked.
  node* made = new_node(dir, attrib);
  made->size = size;
  dir->children[std::move(name)] = made;
}

void memory_file_system::add_link(std::string_view link_path, std::string_view target) {
  node* to = existing(target);
  host_location where = split_or_throw(link_path);
  if (where.components.empty()) throw std::invalid_argument("a link needs a name");
  node* dir = make_dirs(where, where.components.size() - 1);
  // The link points at the target's own node, so the tree becomes a graph. The node's parent stays
  // the one it was made under.
  dir->children[where.components.back()] = to;
}

void memory_file_system::fail_with(std::string_view dos_path, int error) {
  existing(dos_path)->error = error;
}

// Finds the base of `where` exactly and then its first `count` components
// as the contract says; nullptr with `error` set when that fails.
node* memory_file_system::resolve(const host_location& where, size_t count, int& error,
                                  std::string* path) {
  // Name lengths are checked before any walking is done.
  if (int too_long = check_name_lengths(where)) {
    error = too_long;
    return nullptr;
  }
  std::vector<std::string> base_names = host_names(where.base);
  // The base is walked exactly and the components with case folding. path receives the base and
  // then the names as stored in the tree.
  node* base = walk(root_, base_names, base_names.size(), false, error);
  if (!base) return nullptr;
  if (path) *path = where.base;
  return walk(base, where.components, count, true, error, path);
}

result<std::unique_ptr<dir_search>> memory_file_system::find_first(std::string_view search_text,
                                                                   uint8_t mask) {
  int error = 0;
  // Every search text is recorded before anything can fail.
  searches_.emplace_back(search_text);
  const search_parts parts = split_search_text(search_text);
  std::optional<host_location> where = split_dos_path(parts.prefix, map_);
  if (!where) return status(ENOENT, "search", search_text);
  std::string path;
  node* dir = resolve(*where, where->components.size(), error, &path);
  if (!dir || !usable_dir(dir, error)) return status(error, "search", search_text);
  if (const fault* f = fault_at(fault_point::search_start, path))
    return status(f->error, "search", search_text);
  const node* drive_root = nullptr;
  // The drive's root is found by walking its host path exactly. When that walk fails, drive_root
  // stays null, no directory matches it, and every search lists the dot entries.
  if (std::optional<std::string> root = map_.root_of(where->drive)) {
    int ignored = 0;
    std::vector<std::string> names = host_names(*root);
    drive_root = walk(root_, names, names.size(), false, ignored);
  }
  return std::make_unique<memory_search>(*this, dir, std::move(path), drive_root,
                                         std::string(parts.pattern), mask);
}

result<std::unique_ptr<byte_source>> memory_file_system::open_read(std::string_view dos_path) {
  int error = 0;
  std::optional<host_location> where = split_dos_path(dos_path, map_);
  if (!where) return status(ENOENT, "open", dos_path);
  std::string path;
  node* file = resolve(*where, where->components.size(), error, &path);
  if (!file) return status(error, "open", dos_path);
  if (file->is_dir()) return status(EISDIR, "open", dos_path);
  if (file->error) return status(file->error, "open", dos_path);
  // System-attributed entries are treated as devices: reading them is refused here, and create
  // writes them in place.
  if (file->attrib & attr_system) return status(error_not_regular_file, "open", dos_path);
  if (const fault* f = fault_at(fault_point::open_read, path))
    return status(f->error, "open", dos_path);
  if (const fault* f = fault_at(fault_point::read, path)) {
    // The source reads a copy of the content, stopping at the fault's byte count.
    return std::make_unique<faulty_source>(file->content, f->after, f->error);
  }
  return make_memory_source(file->content);
}

// The directory of the file `dos_path`, its host path and the file's name as
// stored (or as written when there is none yet); nullptr with `error` set.
node* memory_file_system::file_dir(std::string_view dos_path, int& error, std::string& dir_path,
                                   std::string& name) {
  // split_file_path sets the error itself when the path cannot name a file.
  std::optional<host_location> where = split_file_path(dos_path, map_, error);
  if (!where) return nullptr;
  // Everything but the last name is resolved, since that last name is the file.
  node* dir = resolve(*where, where->components.size() - 1, error, &dir_path);
  if (!dir || !usable_dir(dir, error)) return nullptr;
  const std::string* stored = nullptr;
  // Only the stored name is kept from this lookup. An existing file keeps the case it is stored
  // with, and a new one takes the name as written.
  lookup(dir, where->components.back(), true, &stored);
  name = *stored;
  return dir;
}

result<std::unique_ptr<output_file>> memory_file_system::create(std::string_view dos_path) {
  int error = 0;
  std::string path;
  std::string name;
  node* dir = file_dir(dos_path, error, path, name);
  if (!dir) return status(error, "create", dos_path);
  // The closed_folder fault is looked up by the folder's path, before the name is appended. The
  // faults checked later use the file's own path.
  const fault* closed = fault_at(fault_point::closed_folder, path);
  append_host_name(path, name);
  node* older = lookup(dir, name, false);
  if (older && older->is_dir()) return status(EISDIR, "create", dos_path);
  if (const fault* f = fault_at(fault_point::create, path))
    return status(f->error, "create", dos_path);
  if (older && (older->attrib & attr_system)) {
    // An in-place target is emptied as soon as it is opened, before anything is written to it.
    older->content.clear();
    return std::make_unique<memory_output>(*this, dir, path, name, std::string(), older);
  }
  if (closed)
    return status(older ? error_no_temporary(closed->error) : closed->error, "create", dos_path);
  // Temporary names count up from 1 for each file system. Their entries are hidden and archive, so
  // a search lists them only when its mask admits hidden entries.
  const std::string temp_name = ".catlog-" + std::to_string(++temporaries_);
  node* temp = new_node(dir, attr_archive | attr_hidden);
  dir->children[temp_name] = temp;
  return std::make_unique<memory_output>(*this, dir, path, name, temp_name, temp);
}

status memory_file_system::remove(std::string_view dos_path) {
  int error = 0;
  std::string path;
  std::string name;
  node* dir = file_dir(dos_path, error, path, name);
  if (!dir) return status(error, "remove", dos_path);
  node* file = lookup(dir, name, false);
  if (!file) return status(ENOENT, "remove", dos_path);
  if (file->is_dir()) return status(EISDIR, "remove", dos_path);
  // Here the path is still the folder's, so this fault matches the same key that create uses. It
  // is checked only after the file is found.
  if (const fault* f = fault_at(fault_point::closed_folder, path))
    return status(f->error, "remove", dos_path);
  dir->children.erase(name);
  return status();
}

std::optional<std::string> memory_file_system::content_of(std::string_view dos_path) {
  std::optional<host_location> where = split_dos_path(dos_path, map_);
  int error = 0;
  // A null path is passed, since no host path is wanted here. A missing entry or a directory gives
  // nullopt.
  node* file = where ? resolve(*where, where->components.size(), error, nullptr) : nullptr;
  if (!file || file->is_dir()) return std::nullopt;
  return file->content;
}

std::vector<std::string> memory_file_system::names_in(std::string_view dos_dir) {
  std::vector<std::string> names;
  // Names come back in byte order, and a missing folder throws.
  for (const auto& [name, child] : existing(dos_dir)->children) names.push_back(name);
  return names;
}

std::string memory_file_system::host_key(std::string_view dos_path) const {
  // The same key as a lookup gives: the drive's directory, then the names.
  const host_location where = split_or_throw(dos_path);
  // Names are taken as written, not folded. A fault therefore matches only when its path spells
  // each name with the case stored in the tree, because lookups build their keys from stored
  // names.
  std::string key = where.base.empty() ? std::string("/") : where.base;
  for (const std::string& name : where.components) append_host_name(key, name);
  return key;
}

void memory_file_system::inject(fault f) {
  std::string key = host_key(f.dos_path);
  faults_.emplace_back(std::move(key), std::move(f));
}

const memory_file_system::fault* memory_file_system::fault_at(fault_point point,
                                                              std::string_view key) const {
  // The search is linear, and the first fault injected for a point and key is the one that wins.
  for (const auto& [path, f] : faults_) {
    if (f.point == point && path == key) return &f;
  }
  return nullptr;
}

result<std::string> memory_file_system::host_path(std::string_view dos_path) {
  std::optional<host_location> where = split_dos_path(dos_path, map_);
  if (!where) return status(ENOENT, "find", dos_path);
  if (int too_long = check_name_lengths(*where)) return status(too_long, "find", dos_path);
  std::string path = where->base;
  int ignored = 0;
  std::vector<std::string> base_names = host_names(where->base);
  // If the base is missing, at stays null and every name below is kept as written.
  node* at = walk(root_, base_names, base_names.size(), false, ignored);
  for (const std::string& name : where->components) {
    const std::string* stored = &name;
    // Once a name is missing (or not a directory) the rest stay as written.
    at = at && at->is_dir() && !at->error ? lookup(at, name, true, &stored) : nullptr;
    append_host_name(path, *stored);
  }
  return path;
}

// C maps to the tree's top and M to "/srv/music". Every other letter has no root.
drive_map root_and_music_drives() {
  drive_map map;
  map.root_of = [](char drive) -> std::optional<std::string> {
    if (drive == 'C') return std::string("/");
    if (drive == 'M') return std::string("/srv/music");
    return std::nullopt;
  };
  map.working_directory = "/";
  return map;
}

}  // namespace catlog
