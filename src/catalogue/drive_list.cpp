#include "catalogue/drive_list.h"

#include <cerrno>

namespace catlog {

scan_outcome process_inf(catalogue& cat, file_system&, console& con, description_index&) {
  if (!setup_catalogue(cat)) {
    con.error_report("Out of memory.\n", ENOMEM);
    return scan_outcome::failed;
  }
  people& person = *cat.firstperson;
  person.checksum = static_cast<int32_t>(chksum(person));
  cat.script->person = &person;
  return scan_outcome::complete;
}

}  // namespace catlog
