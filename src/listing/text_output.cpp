#include "listing/text_output.h"

namespace catlog {

bool write_text_file(std::string_view dos_path, file_system& fs,
                     const std::function<bool(text_writer&)>& fill, const char*& failed_to,
                     int& error) {
  failed_to = "create";
  std::unique_ptr<output_file> file = fs.create(dos_path, error);
  if (!file) return false;
  failed_to = "write";
  text_writer out(*file, 1 << 20);
  if (!fill(out)) {
    failed_to = nullptr;
    return false;  // an output file that is not committed is abandoned
  }
  if (!out.finish()) {
    error = out.error();
    return false;
  }
  return file->commit(error);
}

}  // namespace catlog
