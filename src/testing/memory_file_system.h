#pragma once
// An in-memory file_system for tests. It keeps the contract of
// platform/file_system.h: the same drive map and path rules (dos_path.h), the
// same name patterns, mask, order and "." / ".." rules (dos_pattern.h), and
// the same errors (ENOENT, ENOTDIR, EISDIR, ENAMETOOLONG). On top of what a
// disk allows it holds any attribute byte, sizes of 4 GiB and more, and names
// that are awkward or impossible to make on disk.
//
// The tree is a tree of host paths: a DOS path given to a helper is mapped
// with the file system's drive map first, so with the default map
// "C:\MP3\a.mp3" is the host path "/MP3/a.mp3". An entry is a directory
// exactly when its attribute byte has the directory bit.
//
// Files are written as on disk: a new file is a hidden temporary entry
// (".catlog-N") in the target's directory until it is committed, when it
// takes the target's name; an entry with the system bit (a device) is written
// in place. Faults (inject) make any step fail on request.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_system.h"
#include "platform/host_advice.h"

namespace catlog {

class memory_file_system final : public file_system {
 public:
  // C: at "/", no other drive, working directory "/".
  memory_file_system();
  explicit memory_file_system(drive_map map);
  ~memory_file_system() override;

  // The helpers take every name exactly as written (so "C:\MP3" and
  // "C:\mp3" are two directories), create missing directories above the
  // entry (attribute 0x10) and replace an entry of the same name. A misuse (unmapped drive, a file
  // where a directory is needed) throws std::invalid_argument.

  // A directory; the directory bit is always set.
  void add_dir(std::string_view dos_path, uint8_t attrib = attr_directory);
  // A file of `size` bytes; the directory bit is cleared. Reading it gives no
  // bytes.
  void add_file(std::string_view dos_path, uint64_t size, uint8_t attrib = attr_archive);
  // A file whose bytes open_read returns; its size is theirs.
  void add_text_file(std::string_view dos_path, std::string bytes, uint8_t attrib = attr_archive);
  // An entry called `name`, taken whole (it may hold "\", "/" or a line
  // end), in the directory `dos_dir`; a directory when `attrib` has 0x10.
  void add_entry(std::string_view dos_dir, std::string name, uint64_t size, uint8_t attrib);
  // Makes `link_path` another name of the existing entry `target`, as a
  // symbolic link that a search follows: a directory reached through it has
  // the same directory_id.
  void add_link(std::string_view link_path, std::string_view target);
  // Searching, opening or looking inside the existing entry `dos_path` fails
  // with `error`, e.g. EACCES for a directory that cannot be read.
  void fail_with(std::string_view dos_path, int error);

  // The search texts find_first was called with, in order.
  const std::vector<std::string>& searches() const { return searches_; }

  // The bytes of the file `dos_path` (names matched as by open_read, faults
  // ignored), or nullopt when there is no such file.
  std::optional<std::string> content_of(std::string_view dos_path);
  // The names in the directory `dos_dir`, in byte order, hidden ones too.
  std::vector<std::string> names_in(std::string_view dos_dir);

  // Where a fault strikes. `after` counts bytes for write and read, entries
  // returned for search.
  enum class fault_point {
    create,        // create() fails
    write,         // a write fails once `after` bytes are written
    close,         // commit() fails when it closes the file
    rename,        // commit() fails when it puts the file in place
    search_start,  // a search of the directory cannot start
    search,        // a search of the directory fails after `after` entries
    vanish,        // the entry is listed, but gone when the search looks at it
                   // (a directory: returned, but gone when opened)
    open_read,     // open_read() fails
    read,          // a read fails once `after` bytes are read
    // The directory takes no new entry and loses none, as a folder without
    // write permission: create() of a new name and remove() fail with
    // `error`, create() of an existing file with error_no_temporary(error);
    // a device in it is still written in place.
    closed_folder,
  };
  struct fault {
    fault_point point;
    std::string dos_path;  // the file, entry or directory (names exactly as stored)
    int error = 0;         // the errno value; unused for vanish
    uint64_t after = 0;
  };
  void inject(fault f);

  using file_system::find_first;  // the form that keeps the error code alone
  result<std::unique_ptr<dir_search>> find_first(std::string_view search_text,
                                                 uint8_t mask) override;
  result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) override;
  result<std::unique_ptr<output_file>> create(std::string_view dos_path) override;
  status remove(std::string_view dos_path) override;
  unsigned search_threads() const override { return 1; }
  // Its drives are mapped as on POSIX hosts, whatever the host of the tests;
  // the advice is POSIX's unless a test asks for another host's.
  const host_advice& advice() const override { return *advice_; }
  void use_advice(const host_advice& advice) { advice_ = &advice; }
  result<std::string> host_path(std::string_view dos_path) override;

  // The fault at `point` for the host path `key`, or nullptr.
  const fault* fault_at(fault_point point, std::string_view key) const;

  struct node {
    uint8_t attrib = attr_directory;
    uint64_t size = 0;
    std::string content;
    int error = 0;  // what looking inside or opening this entry fails with
    uint64_t id = 0;
    node* parent = nullptr;
    std::map<std::string, node*> children;  // byte order of the names
    bool is_dir() const { return (attrib & attr_directory) != 0; }
  };

 private:
  node* new_node(node* parent, uint8_t attrib);
  std::string host_key(std::string_view dos_path) const;
  node* file_dir(std::string_view dos_path, int& error, std::string& dir_path, std::string& name);
  node* make_dirs(const host_location& where, size_t count);
  node* place(std::string_view dos_path, uint8_t attrib);
  node* existing(std::string_view dos_path);
  node* resolve(const host_location& where, size_t count, int& error, std::string* path);
  host_location split_or_throw(std::string_view dos_path) const;

  drive_map map_;
  std::vector<std::unique_ptr<node>> nodes_;
  node* root_;
  std::vector<std::string> searches_;
  std::vector<std::pair<std::string, fault>> faults_;  // by host path
  uint64_t temporaries_ = 0;
  const host_advice* advice_ = &posix_advice();
};

// The drives most tests use: C: is the host root, M: is /srv/music, nothing
// else is mapped; the working directory is /.
drive_map root_and_music_drives();

}  // namespace catlog
