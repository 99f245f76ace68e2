#pragma once
// The DOS file services the catalogue and search jobs rely on, behind one
// interface: directory search (find-first / find-next), opening a file for
// reading, creating a file that replaces its older self only when complete,
// and removing a file. Every host call of the program goes through here. The
// program uses its host's implementation (platform/host.h); tests may put the
// in-memory one (testing/memory_file_system.h) in its place. Both keep this
// contract.
//
// Paths are DOS paths (see dos_path.h): "\" and "/" separate, an optional
// drive letter, names matched without regard to letter case where the exact
// name does not exist.
//
// A call that fails returns a status (status.h) whose code is an errno value
// (ENOENT for a missing file, directory or drive, ENAMETOOLONG, EACCES, and
// so on) or one of errors.h, with the call's action ("search", "open",
// "create", "write", "remove") and the path as the caller gave it.
//
// Threads: a file system whose search_threads() is above 1 may be used from
// that many threads at once, each thread with searches of its own;
// find_first_below may also be called from several threads at once on one
// search that no thread is still reading with find_next, and a search may be
// handed from one thread to another. Otherwise it is for one thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/byte_stream.h"
#include "platform/status.h"

namespace catlog {

struct host_advice;

enum attribute : uint8_t {
  attr_readonly = 0x01,  // the owner may not write
  attr_hidden = 0x02,    // a name beginning with "." (but "." and "..")
  attr_system = 0x04,    // neither a regular file nor a directory
  attr_directory = 0x10,
  attr_archive = 0x20,  // every regular file
};

struct dir_entry {
  std::string name;  // as stored, letter case unchanged
  uint8_t attrib = 0;
  uint64_t size = 0;  // a regular file's size; 0 for anything else
};

// Names of the files a search's caller wants; see dir_search::pass_over_files.
using file_wanted = bool (*)(std::string_view name);

// One open directory search. Entries come "." and ".." first (except in the
// root of a drive: the directory its letter maps to, searched through a path
// on that drive), then the others in byte order of their names. An entry
// with the hidden, system or directory bit is only returned when the search's
// mask has that bit; read-only and archive bits of the mask do not filter.
// Names holding a byte below 32 or a backslash are never returned. Symbolic
// links are reported as what they point to; a dangling link not at all.
class dir_search {
 public:
  virtual ~dir_search() = default;

  // Fills `entry` with the next matching entry; false when there is none,
  // or when the search failed (see error()). An entry that vanishes between
  // the listing of its directory and the look at it is passed over, but for
  // a directory that the listing itself showed as one (not a link): that is
  // returned with the directory bit alone and size 0, and opening it fails
  // with ENOENT, so that a walk can tell that it moved.
  virtual bool find_next(dir_entry& entry) = 0;

  // After find_next returned false: 0 when the directory was read to its end,
  // else the errno value that stopped the search (EIO, ...).
  virtual int error() const = 0;

  // Starts a search of every entry ("*.*") in `subdir`, an entry with the
  // directory bit that this search has returned (the last one or an earlier
  // one; the search may have run to its end). This is the same
  // directory as find_first(prefix + subdir.name + "\\*.*") when this search's
  // prefix ends with a separator or is a bare drive "X:", but needs no path
  // lookup. Fails when it cannot be read.
  virtual result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                               uint8_t mask) = 0;

  // The same, for a caller that keeps the error code alone.
  std::unique_ptr<dir_search> find_first_below(const dir_entry& subdir, uint8_t mask, int& error) {
    result<std::unique_ptr<dir_search>> found = find_first_below(subdir, mask);
    error = found.error().code();
    return std::move(found.value());
  }

  // Tells the search, before its first find_next, that its caller wants
  // only those files whose names `wanted` accepts, and of each directory
  // only that it is one. A search may then pass over the other files and
  // leave the read-only bit out of a directory's attributes wherever that
  // spares it a look at them (a status call per entry, on some hosts). Each
  // wanted file and each directory is still returned as before, and the
  // names passed over for a backslash or a control byte are still counted.
  void pass_over_files(file_wanted wanted) { wanted_ = wanted; }

  // Identity of the directory searched, so a walk can notice that it has come
  // back to a directory it is already in (a link loop).
  virtual std::pair<uint64_t, uint64_t> directory_id() const = 0;

  // After find_next returned false: how many names the search passed over
  // because they hold a byte below 32 or a backslash, among those its
  // pattern and mask would have returned, so that a walk can say what it
  // left out. "." and ".." are never counted.
  virtual uint64_t unreportable_names() const = 0;

 protected:
  file_wanted wanted_ = nullptr;  // every file, when not set
};

// A file being written; see file_system::create.
class output_file : public byte_sink {
 public:
  // Writes all `size` bytes or fails with `error` set (ENOSPC, EIO, ...).
  bool write(const char* data, size_t size, int& error) override = 0;

  // Closes the file and puts it in place. Fails when the close or the
  // replacement failed; the older file is then as it was and nothing is left
  // behind. Called at most once.
  virtual status commit() = 0;

  // Gives the file up: nothing written appears at the path. The destructor of
  // a file neither committed nor abandoned does the same.
  virtual void abandon() = 0;
};

class file_system {
 public:
  virtual ~file_system() = default;

  // find-first: `search_text` is a DOS directory prefix followed by a name
  // pattern of "*" and "?" matched without regard to case ("*.*" matches
  // every name; a final ".*" also matches a name without a dot). Returns a
  // search (that may yield nothing), or fails: ENOENT or ENOTDIR when the
  // drive or directory does not exist, EACCES and the like when it exists
  // but cannot be read, ENAMETOOLONG.
  virtual result<std::unique_ptr<dir_search>> find_first(std::string_view search_text,
                                                         uint8_t mask) = 0;

  // The same, for a caller that keeps the error code alone.
  std::unique_ptr<dir_search> find_first(std::string_view search_text, uint8_t mask, int& error) {
    result<std::unique_ptr<dir_search>> found = find_first(search_text, mask);
    error = found.error().code();
    return std::move(found.value());
  }

  // Opens an existing regular file for reading, or fails: EISDIR when the
  // path names a directory, and at once, without waiting,
  // error_not_regular_file (errors.h) for anything else that is not a regular
  // file (a FIFO, a device), which might never deliver its data.
  virtual result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) = 0;

  // Starts writing the file `dos_path`: its directories must exist (matched
  // as above); the last name is an existing entry matched without regard to
  // case, or a new name kept as written. What is written appears at the path
  // only on commit(), all at once; a file abandoned or destroyed before that
  // leaves an older file at the path as it was and nothing else behind. A
  // path that names something other than a regular file (a device, a pipe, a
  // terminal) is written in place and never replaced; a regular file never
  // is. Fails with ENOENT or ENOTDIR when a directory is
  // missing, EISDIR when the path names a directory or has no last name (a
  // bare drive, an empty path), EACCES and the like when the file cannot be
  // created, and error_no_temporary(EACCES) (errors.h) and the like when an
  // existing file may be written but its folder takes no temporary to
  // replace it with; that file is left as it was.
  virtual result<std::unique_ptr<output_file>> create(std::string_view dos_path) = 0;

  // Removes the file `dos_path` (the last name matched as by create). Fails
  // with ENOENT when there is no such file, EISDIR for a directory, EACCES
  // and the like.
  virtual status remove(std::string_view dos_path) = 0;

  // How many threads may search this file system at once (see above); 1 for
  // one that is for one thread only.
  virtual unsigned search_threads() const = 0;

  // The host path `dos_path` stands for, to show a user: the drive's
  // directory, then each name that exists as its directory stores it (matched
  // as above), and from the first name that cannot be found on, the names as
  // written. Nothing needs to exist. Fails with ENOENT when the drive is not
  // mapped, ENAMETOOLONG.
  virtual result<std::string> host_path(std::string_view dos_path) = 0;

  // How a person reaches a folder by a drive letter here, for the advice in
  // messages: the drive map of POSIX hosts, or Windows' own drives.
  virtual const host_advice& advice() const = 0;
};

}  // namespace catlog
