#pragma once
// The search job: copies up to `maxfinds` lines of a list file that do not
// begin with "*" and that match `searchstring` (wildcard.h) into found.txt in
// the current directory, each as "%-62.62s\n".

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// Returns false when the job failed (reported on `con`): the list could not be
// opened, or found.txt could not be created or written.
bool search_list(std::string_view list, int32_t maxfinds, std::string_view searchstring,
                 file_system& fs, console& con);

}  // namespace catlog
