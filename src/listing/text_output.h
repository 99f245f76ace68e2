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
// On failure `failed_to` is "create" or "write" with `error` set, or nullptr
// when `fill` gave up (it reports its own reason).
bool write_text_file(std::string_view dos_path, file_system& fs,
                     const std::function<bool(text_writer&)>& fill, const char*& failed_to,
                     int& error);

}  // namespace catlog
