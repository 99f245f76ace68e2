#pragma once
// The songs' lines of a list file, formatted a block at a time, on several
// threads when there are many.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "catalogue/records.h"

namespace catlog {

// Appends `value` in decimal, right-aligned in `width` columns or, for a
// negative width, left-aligned in -width columns, as printf does with "%*u".
void append_number(std::string& text, uint64_t value, int64_t width);

// Appends the line of `s` with a name column `width` columns wide
// (text_columns), LF-ended: the title padded to the width, the size
// right-aligned in ten columns, the channel, and the description if any.
void append_song_line(std::string& text, const song& s, int64_t width);

// Formats the lines of `songs` in order into blocks of whole lines and hands
// each block to `take`, in order, on the caller's thread. With more than one
// thread, up to `threads` helper threads format the blocks, a few ahead of
// `take` at most, while the caller only hands them on. Returns the sum of the
// songs' sizes.
uint64_t format_song_lines(std::span<song* const> songs, int64_t width, unsigned threads,
                           const std::function<void(std::string_view block)>& take);

// Songs in a block: enough that a block costs far more than handing it over.
inline constexpr size_t songs_per_block = 4096;

}  // namespace catlog
