#include "platform/windows/windows_output_file.h"

#include <windows.h>

#include <atomic>
#include <cerrno>

#include "platform/errors.h"
#include "platform/windows/windows_api.h"

namespace catlog {

namespace {

constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The folder part of `path` as written: up to its last separator, or its
// drive "X:", or nothing for a name in the current folder.
std::wstring folder_of(const std::wstring& path) {
  const size_t cut = path.find_last_of(L"\\/");
  if (cut != std::wstring::npos) return path.substr(0, cut + 1);
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  return {};
}

class windows_output_file final : public output_file {
 public:
  windows_output_file(HANDLE handle, std::wstring path, std::wstring temp_path)
      : handle_(handle), path_(std::move(path)), temp_path_(std::move(temp_path)) {}
  ~windows_output_file() override { abandon(); }

  bool write(const char* data, size_t size, int& error) override {
    while (size > 0) {
      const DWORD chunk = size > (1u << 30) ? (1u << 30) : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(handle_, data, chunk, &written, nullptr)) {
        error = last_errno();
        return false;
      }
      data += written;
      size -= written;
    }
    return true;
  }

  status commit() override {
    const bool closed = CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!closed) {
      const int error = last_errno();
      abandon();
      return status(error, "write");
    }
    if (temp_path_.empty()) return status();
    if (!MoveFileExW(temp_path_.c_str(), path_.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const int error = last_errno();
      abandon();
      return status(error, "write");
    }
    temp_path_.clear();
    return status();
  }

  void abandon() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    if (!temp_path_.empty()) DeleteFileW(temp_path_.c_str());
    temp_path_.clear();
  }

 private:
  HANDLE handle_;
  std::wstring path_;
  std::wstring temp_path_;  // empty when writing in place, or once done
};

// What opening `path` for writing shows: a handle to write it in place when
// it names something other than a disk file, or whether a disk file is
// there and may be written.
struct probe {
  HANDLE in_place = INVALID_HANDLE_VALUE;
  bool writable_disk_file = false;
};

probe open_in_place(const std::wstring& path) {
  probe p;
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, share_all, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return p;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    p.in_place = handle;
    return p;
  }
  CloseHandle(handle);
  p.writable_disk_file = true;
  return p;
}

}  // namespace

result<std::unique_ptr<output_file>> create_windows_output_file(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return status(EISDIR, "create");
  }
  if (attributes == INVALID_FILE_ATTRIBUTES && GetLastError() == ERROR_PATH_NOT_FOUND) {
    return status(ENOENT, "create");  // the folder is missing
  }
  // Devices such as NUL have no attributes to ask for, so try them all.
  const probe target = open_in_place(path);
  if (target.in_place != INVALID_HANDLE_VALUE) {
    return std::make_unique<windows_output_file>(target.in_place, path, std::wstring());
  }
  // The temporary's name is new in the folder: CREATE_NEW never opens an
  // older file, and the counter moves on when another run holds a name.
  static std::atomic<unsigned> counter{0};
  const std::wstring folder = folder_of(path);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::wstring temp = folder + L"catlog-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(counter++) + L".tmp";
    HANDLE handle = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      return std::make_unique<windows_output_file>(handle, path, temp);
    }
    if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  int error = last_errno();
  // A disk file is never written in place, where a failed write would leave
  // it cut short: it stays as it was, and the error says why.
  if (target.writable_disk_file && error == EACCES) error = error_no_temporary(error);
  return status(error, "create");
}

}  // namespace catlog
