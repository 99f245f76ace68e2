#pragma once
// A file system seen with 8.3 names only, for a run without long file names
// on a host that stores no short names: every entry of a directory goes by
// its alias (short_name.h) in place of its name.
//
// - A search reports aliases, matches its pattern against them and returns
//   "." and ".." first, then the entries in byte order of their aliases; the
//   attribute byte, size and directory identity are those of the entry.
// - The components of a path given to any call are looked up by alias
//   first, without regard to letter case, so C:\MUSIC\COMETO~1\ names the
//   directory "Come Together" when that is its alias; a component that is
//   no alias there is passed on as written.
// - Aliases are made over every entry of the directory, hidden and system
//   ones included, so what a search's mask lets through does not change
//   them.
// Writes and removals go to the wrapped file system under the path so
// resolved. Threads: as the wrapped one.

#include <memory>

#include "platform/file_system.h"
#include "platform/host_advice.h"

namespace catlog {

class short_name_file_system final : public file_system {
 public:
  explicit short_name_file_system(std::unique_ptr<file_system> inner) : inner_(std::move(inner)) {}

  using file_system::find_first;  // the form that keeps the error code alone
  result<std::unique_ptr<dir_search>> find_first(std::string_view search_text,
                                                 uint8_t mask) override;
  result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) override;
  result<std::unique_ptr<output_file>> create(std::string_view dos_path) override;
  status remove(std::string_view dos_path) override;
  unsigned search_threads() const override { return inner_->search_threads(); }
  const host_advice& advice() const override { return inner_->advice(); }
  result<std::string> host_path(std::string_view dos_path) override;

  // `dos_path` with each component that is an alias replaced by the name it
  // stands for.
  std::string long_path(std::string_view dos_path);

 private:
  std::unique_ptr<file_system> inner_;
};

}  // namespace catlog
