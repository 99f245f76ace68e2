#include "platform/short_name_file_system.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/dos_path.h"
#include "platform/dos_pattern.h"
#include "platform/short_name.h"

namespace catlog {

namespace {

// Every entry, whatever its attributes, so that the aliases are the same for
// every search of the directory.
constexpr uint8_t every_entry =
    attr_readonly | attr_hidden | attr_system | attr_directory | attr_archive;

struct aliased_entry {
  dir_entry entry;    // as the wrapped file system reports it
  std::string alias;  // the name it goes by here
};

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

// The whole of `search`, "." and ".." first as they came, then the entries
// that have an alias, in byte order of their aliases. A search that fails
// midway gives what it found before; search.error() tells.
std::vector<aliased_entry> read_aliased(dir_search& search) {
  std::vector<aliased_entry> dots;
  std::vector<dir_entry> entries;
  dir_entry entry;
  while (search.find_next(entry)) {
    if (is_dot_entry(entry.name)) {
      dots.push_back({entry, entry.name});
    } else {
      entries.push_back(entry);
    }
  }
  std::vector<std::string_view> names;
  names.reserve(entries.size());
  for (const dir_entry& e : entries) names.push_back(e.name);
  std::vector<std::string> aliases = short_names(names);
  std::vector<aliased_entry> listing;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (!aliases[i].empty()) listing.push_back({std::move(entries[i]), std::move(aliases[i])});
  }
  std::sort(listing.begin(), listing.end(),
            [](const aliased_entry& a, const aliased_entry& b) { return a.alias < b.alias; });
  listing.insert(listing.begin(), dots.begin(), dots.end());
  return listing;
}

class short_name_search final : public dir_search {
 public:
  short_name_search(std::unique_ptr<dir_search> inner, std::string pattern, uint8_t mask)
      : inner_(std::move(inner)),
        listing_(read_aliased(*inner_)),
        error_(inner_->error()),
        pattern_(std::move(pattern)),
        mask_(mask) {}

  bool find_next(dir_entry& entry) override {
    while (next_ < listing_.size()) {
      const aliased_entry& e = listing_[next_++];
      if (dos_pattern_match(pattern_, e.alias) && mask_admits(e.entry.attrib, mask_)) {
        entry.name = e.alias;
        entry.attrib = e.entry.attrib;
        entry.size = e.entry.size;
        return true;
      }
    }
    return false;
  }

  int error() const override { return error_; }

  result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                       uint8_t mask) override {
    auto found = std::find_if(listing_.begin(), listing_.end(),
                              [&](const aliased_entry& e) { return e.alias == subdir.name; });
    if (found == listing_.end()) return status(ENOENT, "search", subdir.name);
    result<std::unique_ptr<dir_search>> below = inner_->find_first_below(found->entry, every_entry);
    if (!below) return below.error().about_path(subdir.name);
    return std::make_unique<short_name_search>(std::move(*below), "*.*", mask);
  }

  std::pair<uint64_t, uint64_t> directory_id() const override { return inner_->directory_id(); }

  // The wrapped search was read to its end when this one started.
  uint64_t unreportable_names() const override { return inner_->unreportable_names(); }

 private:
  std::unique_ptr<dir_search> inner_;
  std::vector<aliased_entry> listing_;
  int error_;  // what stopped the wrapped search, 0 at its end
  std::string pattern_;
  uint8_t mask_;
  size_t next_ = 0;
};

}  // namespace

std::string short_name_file_system::long_path(std::string_view dos_path) {
  std::string result;
  size_t at = 0;
  if (dos_path.size() >= 2 && dos_path[1] == ':') at = 2;
  result.assign(dos_path.substr(0, at));
  bool resolving = true;
  while (at < dos_path.size()) {
    if (is_dos_separator(dos_path[at])) {
      result += dos_path[at++];
      continue;
    }
    size_t end = at;
    while (end < dos_path.size() && !is_dos_separator(dos_path[end])) ++end;
    const std::string_view name = dos_path.substr(at, end - at);
    at = end;
    const std::string* long_name = nullptr;
    std::vector<aliased_entry> listing;
    if (resolving && !is_dot_entry(name)) {
      auto search = inner_->find_first(result + "*.*", every_entry);
      // Past a directory that cannot be searched the wrapped file system
      // sees the rest as written and reports what is wrong with it.
      resolving = search.ok();
      if (search) listing = read_aliased(**search);
      for (const aliased_entry& e : listing) {
        if (!is_dot_entry(e.alias) && equal_ignoring_case(e.alias, name)) {
          long_name = &e.entry.name;
          break;
        }
      }
    }
    result += long_name ? std::string_view(*long_name) : name;
  }
  return result;
}

// Each failure names the path as the caller wrote it, aliases and all, not
// the long path the wrapped file system was given.

result<std::unique_ptr<dir_search>> short_name_file_system::find_first(std::string_view search_text,
                                                                       uint8_t mask) {
  const search_parts parts = split_search_text(search_text);
  result<std::unique_ptr<dir_search>> all =
      inner_->find_first(long_path(parts.prefix) + "*.*", every_entry);
  if (!all) return all.error().about_path(search_text);
  return std::make_unique<short_name_search>(std::move(*all), std::string(parts.pattern), mask);
}

result<std::unique_ptr<byte_source>> short_name_file_system::open_read(std::string_view dos_path) {
  result<std::unique_ptr<byte_source>> file = inner_->open_read(long_path(dos_path));
  if (!file) return file.error().about_path(dos_path);
  return file;
}

result<std::unique_ptr<output_file>> short_name_file_system::create(std::string_view dos_path) {
  result<std::unique_ptr<output_file>> file = inner_->create(long_path(dos_path));
  if (!file) return file.error().about_path(dos_path);
  return file;
}

status short_name_file_system::remove(std::string_view dos_path) {
  const status removed = inner_->remove(long_path(dos_path));
  if (!removed.ok()) return removed.about_path(dos_path);
  return removed;
}

result<std::string> short_name_file_system::host_path(std::string_view dos_path) {
  result<std::string> path = inner_->host_path(long_path(dos_path));
  if (!path) return path.error().about_path(dos_path);
  return path;
}

}  // namespace catlog
