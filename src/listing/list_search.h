#pragma once
// The search job: copies up to `maxfinds` lines of a list file that do not
// begin with "*" and that match `searchstring` (wildcard.h) into found.txt in
// the current directory, each as "%-62.62s\n" counted in columns (the line with
// its own line end, cut or filled with blanks to 62 columns as text_columns
// counts them, never inside a character, then a line end). Lines are
// those of the line reader (text_file.h), so a last line without a line end is
// examined too. `maxfinds` of 0 or less gives an empty found.txt. The list is
// read once, streaming.

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

// The columns of a line in found.txt.
inline constexpr size_t found_width = 62;

// Prints "File to read %s, Max finds %u, Searchstring %s\n" first. Returns
// false when the job failed (reported on `con`): the list could not be opened
// ("Not able to open file %s\n", found.txt not touched), could not be read, or
// found.txt could not be created or written. Once the list is open, an older
// found.txt is removed, and the new one appears only when it is complete, so
// a search that fails after that leaves no found.txt at all.
bool search_list(std::string_view list, int32_t maxfinds, std::string_view searchstring,
                 file_system& fs, console& con);

}  // namespace catlog
