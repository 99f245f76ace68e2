#pragma once
// Writing a whole text file that replaces its older self only when complete,
// shared by the list writer and the list search.

#include <cstddef>
#include <functional>
#include <string_view>

#include "platform/file_system.h"
#include "platform/text_file.h"

namespace catlog {

// Creates the text file `dos_path` through `fs` and lets `fill` write its
// text. The file is put in place only when `fill` returns true and every
// write and the close succeeded; otherwise an older file stays as it was.
// A failure is said of "create" or "write" on `dos_path`; when `fill` gave
// up (it knows its own reason) its code is fill_gave_up.
status write_text_file(std::string_view dos_path, file_system& fs,
                       const std::function<bool(text_writer&)>& fill);

// The code of the failure of a `fill` that gave up: no file step failed.
inline constexpr int fill_gave_up = -1;

}  // namespace catlog
