#include "listing/text_output.h"

#include "platform/output_file.h"

namespace catlog {

bool write_text_file(std::string_view dos_path, file_system& fs,
                     const std::function<bool(text_writer&)>& fill, const char*& failed_to,
                     int& error) {
  failed_to = "create";
  auto host_path = fs.host_path_for_create(dos_path, error);
  if (!host_path) return false;
  auto file = output_file::create(*host_path, error);
  if (!file) return false;
  failed_to = "write";
  text_writer out(*file, 1 << 20);
  if (!fill(out)) {
    failed_to = nullptr;
    return false;  // the file is discarded unwritten
  }
  if (!out.finish()) {
    error = out.error();
    return false;
  }
  return file->commit(error);
}

}  // namespace catlog
