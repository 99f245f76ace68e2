#pragma once
// The catalogue job's first half: sets up the catalogue, reads the drive list
// file (drives.ini) and scans every configured path prefix, then stores the
// owner's checksum.

#include "catalogue/description.h"
#include "catalogue/records.h"
#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

enum class scan_outcome {
  complete,    // every configured prefix was scanned
  incomplete,  // something was reported and skipped; the list is still written
  failed,      // reported; no list may be written (drives.ini missing, out of memory)
};

scan_outcome process_inf(catalogue& cat, file_system& fs, console& con,
                         description_index& descriptions);

}  // namespace catlog
