#include "listing/text_output.h"

namespace catlog {

status write_text_file(std::string_view dos_path, file_system& fs,
                       const std::function<bool(text_writer&)>& fill) {
  result<std::unique_ptr<output_file>> file = fs.create(dos_path);
  if (!file) return file.error().about("create", dos_path);
  text_writer out(**file, 1 << 20);
  // An output file that is not committed is abandoned.
  if (!fill(out)) return status(fill_gave_up, "write", dos_path);
  if (!out.finish()) return status(out.error(), "write", dos_path);
  // To the caller a failed close or rename is a failed write.
  const status committed = (*file)->commit();
  if (!committed.ok()) return committed.about("write", dos_path);
  return committed;
}

}  // namespace catlog
