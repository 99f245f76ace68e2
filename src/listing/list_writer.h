#pragma once
// The list file writer: writes an owner's catalogue as the channel's list file,
// then the completion flag file lstrdy.flg.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "catalogue/records.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/text_file.h"

namespace catlog {

// What a song's line holds after the name column: a blank, then the size
// right-aligned in ten columns.
inline constexpr size_t size_columns = 11;

// What the "*Total:" line of a list counts.
struct listing_totals {
  uint64_t songs = 0;
  uint64_t bytes = 0;
};

// Formats the list text of `songs`, in their order, with a name column
// `namelength` columns wide (text_columns: a wide character takes two, a combining mark
// none); the "Filename" header and the "*Total:" line follow that width.
// Up to `threads` threads format the songs' lines. Returns the totals that
// line shows.
listing_totals format_listing(text_writer& out, std::span<song* const> songs, int32_t namelength,
                              unsigned threads = 1);

// Despite its name this shows nothing on the terminal: it writes the list
// file `fname` (replacing an older one only when complete) and then the
// completion flag lstrdy.flg, and returns the list's totals. Up to
// `threads` threads format the songs' lines. nullopt after reporting a
// failure on `con`; when the list itself failed, the flag is not written.
std::optional<listing_totals> display_listing(std::string_view fname, std::span<song* const> songs,
                                              int32_t namelength, file_system& fs, console& con,
                                              unsigned threads = 1);

}  // namespace catlog
