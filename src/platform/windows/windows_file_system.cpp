#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>
#include <vector>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/dos_pattern.h"
#include "platform/errors.h"
#include "platform/host_advice.h"
#include "platform/windows/windows_api.h"
#include "platform/windows/windows_output_file.h"

namespace catlog {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD dos_attributes =
    attr_readonly | attr_hidden | attr_system | attr_directory | attr_archive;

using file_id = std::pair<uint64_t, uint64_t>;

bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

// The name an entry goes by in this run.
std::string name_of(const WIN32_FIND_DATAW& data, bool long_names) {
  std::string name = to_utf8(data.cFileName);
  if (long_names || is_dot_entry(name)) return name;
  if (data.cAlternateFileName[0] != L'\0') return to_utf8(data.cAlternateFileName);
  std::transform(name.begin(), name.end(), name.begin(), ascii_upper);
  return name;
}

// The identity of the folder `folder` ("" for the current one), or a number
// no other folder gets when the system cannot tell: such a folder is never
// taken for one the walk is already in.
file_id folder_id(const std::wstring& folder) {
  const std::wstring path = folder + L".";
  HANDLE handle = CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (handle != INVALID_HANDLE_VALUE) {
    const bool known = GetFileInformationByHandle(handle, &info);
    CloseHandle(handle);
    if (known) {
      return {info.dwVolumeSerialNumber,
              (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
    }
  }
  static std::atomic<uint64_t> unknown{0};
  return {~uint64_t{0}, unknown++};
}

class windows_search final : public dir_search {
 public:
  // A search of `folder` (a prefix that ends with a separator, a bare "X:",
  // or empty for the current folder); nullptr with `error` set when the
  // folder cannot be read.
  static std::unique_ptr<windows_search> start(std::wstring folder, std::string_view pattern,
                                               uint8_t mask, bool long_names, int& error) {
    auto search =
        std::unique_ptr<windows_search>(new windows_search(std::move(folder), long_names));
    if (!search->read(pattern, mask, error)) return nullptr;
    search->id_ = folder_id(search->folder_);
    return search;
  }

  bool find_next(dir_entry& entry) override {
    if (next_ == entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

  int error() const override { return next_ == entries_.size() ? error_ : 0; }

  result<std::unique_ptr<dir_search>> find_first_below(const dir_entry& subdir,
                                                       uint8_t mask) override {
    int error = 0;
    // The system takes short names in paths as well as long ones.
    std::unique_ptr<dir_search> below =
        start(folder_ + to_wide(subdir.name) + L"\\", "*.*", mask, long_names_, error);
    if (!below) return status(error, "search", subdir.name);
    return below;
  }

  std::pair<uint64_t, uint64_t> directory_id() const override { return id_; }

  uint64_t unreportable_names() const override { return unreportable_; }

 private:
  windows_search(std::wstring folder, bool long_names)
      : folder_(std::move(folder)), long_names_(long_names) {}

  bool read(std::string_view pattern, uint8_t mask, int& error) {
    WIN32_FIND_DATAW data;
    // Basic information leaves out the alternate name, which only a run
    // without long names needs.
    HANDLE find = FindFirstFileExW((folder_ + L"*").c_str(),
                                   long_names_ ? FindExInfoBasic : FindExInfoStandard, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
      // An empty root has not even "." and "..".
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
      error = last_errno();
      return false;
    }
    std::vector<dir_entry> dots;
    do {
      dir_entry entry;
      entry.name = name_of(data, long_names_);
      entry.attrib = static_cast<uint8_t>(data.dwFileAttributes & dos_attributes);
      if (!(entry.attrib & attr_directory)) {
        entry.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
      }
      if (!dos_pattern_match(pattern, entry.name) || !mask_admits(entry.attrib, mask)) continue;
      if (!is_reportable_name(entry.name)) {
        ++unreportable_;
        continue;
      }
      (is_dot_entry(entry.name) ? dots : entries_).push_back(std::move(entry));
    } while (FindNextFileW(find, &data));
    if (GetLastError() != ERROR_NO_MORE_FILES) error_ = last_errno();
    FindClose(find);
    std::sort(entries_.begin(), entries_.end(),
              [](const dir_entry& a, const dir_entry& b) { return a.name < b.name; });
    entries_.insert(entries_.begin(), dots.begin(), dots.end());
    return true;
  }

  std::wstring folder_;
  bool long_names_;
  file_id id_;
  std::vector<dir_entry> entries_;
  size_t next_ = 0;
  int error_ = 0;  // what stopped the reading of the folder
  uint64_t unreportable_ = 0;
};

class handle_source final : public byte_source {
 public:
  explicit handle_source(HANDLE handle) : handle_(handle) {}
  ~handle_source() override { CloseHandle(handle_); }
  handle_source(const handle_source&) = delete;
  handle_source& operator=(const handle_source&) = delete;

  ptrdiff_t read(char* buffer, size_t size, int& error) override {
    DWORD got = 0;
    const DWORD want = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
    if (!ReadFile(handle_, buffer, want, &got, nullptr)) {
      error = last_errno();
      return -1;
    }
    return static_cast<ptrdiff_t>(got);
  }

 private:
  HANDLE handle_;
};

// Where a path's last name begins: after its last separator or its drive.
size_t last_name_at(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  if (cut != std::string_view::npos) return cut + 1;
  return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

class windows_file_system final : public file_system {
 public:
  explicit windows_file_system(bool long_names) : long_names_(long_names) {}

  result<std::unique_ptr<dir_search>> find_first(std::string_view search_text,
                                                 uint8_t mask) override {
    const search_parts parts = split_search_text(search_text);
    int error = 0;
    std::unique_ptr<dir_search> search =
        windows_search::start(to_wide(parts.prefix), parts.pattern, mask, long_names_, error);
    if (!search) return status(error, "search", search_text);
    return search;
  }

  result<std::unique_ptr<byte_source>> open_read(std::string_view dos_path) override {
    const std::wstring path = to_wide(dos_path);
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return status(EISDIR, "open", dos_path);
    }
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, share_all, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return status(last_errno(), "open", dos_path);
    // A pipe or a device might never deliver its data.
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return status(error_not_regular_file, "open", dos_path);
    }
    return std::make_unique<handle_source>(handle);
  }

  result<std::unique_ptr<output_file>> create(std::string_view dos_path) override {
    int error = 0;
    std::optional<std::wstring> path = file_path(dos_path, error);
    if (!path) return status(error, "create", dos_path);
    result<std::unique_ptr<output_file>> file = create_windows_output_file(*path);
    if (!file) return file.error().about_path(dos_path);
    return file;
  }

  status remove(std::string_view dos_path) override {
    int error = 0;
    std::optional<std::wstring> path = file_path(dos_path, error);
    if (!path) return status(error, "remove", dos_path);
    const DWORD attributes = GetFileAttributesW(path->c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return status(EISDIR, "remove", dos_path);
    }
    if (!DeleteFileW(path->c_str())) return status(last_errno(), "remove", dos_path);
    return status();
  }

  const host_advice& advice() const override { return windows_advice(); }

  unsigned search_threads() const override {
    return std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  }

  // The full path, with the names that exist as the folders store them.
  result<std::string> host_path(std::string_view dos_path) override {
    const std::wstring path = to_wide(dos_path);
    std::wstring full(MAX_PATH, L'\0');
    DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length >= full.size()) {
      full.resize(length);
      length = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    }
    if (length == 0) return status(last_errno(), "find", dos_path);
    full.resize(length);
    // The longest part that exists takes its stored names; the rest stays as
    // written.
    std::wstring rest;
    for (;;) {
      std::wstring stored(full.size() + MAX_PATH, L'\0');
      const DWORD got =
          GetLongPathNameW(full.c_str(), stored.data(), static_cast<DWORD>(stored.size()));
      if (got > 0 && got < stored.size()) {
        stored.resize(got);
        return to_utf8(stored + rest);
      }
      const size_t last = full.find_last_not_of(L"\\/");
      const size_t cut = last == std::wstring::npos ? last : full.find_last_of(L"\\/", last);
      if (cut == std::wstring::npos) break;
      rest = full.substr(cut + 1) + rest;
      full.resize(cut + 1);
    }
    return to_utf8(full + rest);
  }

 private:
  // `dos_path` as the system takes it, its last name replaced by the name of
  // the existing entry it matches (which may differ in case, or be its short
  // name), so that a replaced file keeps its name. nullopt with `error` set
  // when there is no last name, or it holds a wildcard.
  std::optional<std::wstring> file_path(std::string_view dos_path, int& error) {
    const size_t name_at = last_name_at(dos_path);
    const std::string_view name = dos_path.substr(name_at);
    if (name.empty()) {
      error = EISDIR;
      return std::nullopt;
    }
    if (name.find_first_of("*?") != std::string_view::npos) {
      error = ENOENT;
      return std::nullopt;
    }
    std::wstring path = to_wide(dos_path);
    WIN32_FIND_DATAW data;
    HANDLE find =
        FindFirstFileExW(path.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
    if (find != INVALID_HANDLE_VALUE) {
      FindClose(find);
      path = to_wide(dos_path.substr(0, name_at)) + data.cFileName;
    }
    return path;
  }

  bool long_names_;
};

}  // namespace

std::unique_ptr<file_system> make_windows_file_system(bool long_names) {
  return std::make_unique<windows_file_system>(long_names);
}

}  // namespace catlog
