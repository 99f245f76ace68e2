#include "listing/list_writer.h"

#include <charconv>
#include <cstring>
#include <string>

#include "listing/text_output.h"
#include "text/unicode.h"

namespace catlog {

namespace {

constexpr std::string_view flag_file = "lstrdy.flg";

// Pads to `width` columns as a fixed-width font shows them, so that names in
// any script line up (text_columns); a wider text is never cut.
void put_padded_right(text_writer& out, std::string_view text, int64_t width) {
  out.put(text);
  const int64_t columns = static_cast<int64_t>(text_columns(text));
  if (width > columns) out.fill(' ', static_cast<size_t>(width - columns));
}

// `value` in decimal, right-aligned in `width` columns or, for a negative
// width, left-aligned in -width columns, as printf does with "%*u".
void append_number(std::string& text, uint64_t value, int64_t width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  const size_t length = end - digits;
  if (width > static_cast<int64_t>(length)) text.append(width - length, ' ');
  text.append(digits, length);
  if (-width > static_cast<int64_t>(length)) text.append(-width - length, ' ');
}

void put_number(text_writer& out, uint64_t value, int64_t width) {
  std::string text;
  append_number(text, value, width);
  out.put(text);
}

// One song's line, LF-ended, as the text writer takes it.
void append_song_line(std::string& text, const song& s, int64_t width) {
  const std::string_view title(s.title);
  text.append(title);
  const int64_t columns = static_cast<int64_t>(text_columns(title));
  if (width > columns) text.append(static_cast<size_t>(width - columns), ' ');
  text.push_back(' ');
  append_number(text, s.size, 10);
  text.append(" bytes #SongHarbor");
  if (s.has_description()) {
    text.push_back(' ');
    text.append(s.description);
    // A description cut from an over-long line has no line end; without one
    // the next entry would join this line.
    if (s.description.empty() || s.description.back() != '\n') text.push_back('\n');
  } else {
    text.push_back('\n');
  }
}

// Songs' lines are gathered into blocks of about this many bytes, each handed
// to the text writer at once.
constexpr size_t block_bytes = 1 << 20;

// How far ahead the formatting asks for the songs and titles it will need:
// in title order they lie scattered over memory, and the asks overlap their
// cache misses.
constexpr size_t prefetch_distance = 8;

}  // namespace

listing_totals format_listing(text_writer& out, std::span<song* const> songs, int32_t namelength) {
  const int64_t width = namelength;
  out.put("*Available on #songharbor!\n");
  put_padded_right(out, "Filename", width);
  out.put("            size  channel \n");
  out.put('*');
  out.fill('-', 78);
  out.put('\n');

  uint64_t total = 0;
  std::string block;
  block.reserve(block_bytes + 4096);
  for (size_t i = 0; i < songs.size(); ++i) {
    if (i + 2 * prefetch_distance < songs.size()) {
      __builtin_prefetch(songs[i + 2 * prefetch_distance]);
    }
    if (i + prefetch_distance < songs.size())
      __builtin_prefetch(songs[i + prefetch_distance]->title);
    const song& s = *songs[i];
    append_song_line(block, s, width);
    total += s.size;
    if (block.size() >= block_bytes) {
      out.put(block);
      block.clear();
    }
  }
  out.put(block);
  const uint64_t count = songs.size();

  out.put("*Total:");
  put_number(out, count, width - 15);
  out.put(" Files ");
  put_number(out, total, 12);
  out.put(" bytes\n");
  out.put("*List made by the original #SONGHARBOR script. Accept no substitutes!\n");
  out.put("*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\n");
  return {count, total};
}

std::optional<listing_totals> display_listing(std::string_view fname, std::span<song* const> songs,
                                              int32_t namelength, file_system& fs, console& con) {
  listing_totals totals;
  const status listed = write_text_file(fname, fs, [&](text_writer& out) {
    totals = format_listing(out, songs, namelength);
    return true;
  });
  if (!listed.ok()) {
    con.report(listed);
    return std::nullopt;
  }
  const status flagged = write_text_file(flag_file, fs, [](text_writer& out) {
    out.put("done        ");
    return true;
  });
  if (!flagged.ok()) {
    con.out("Error processing list.");
    return std::nullopt;
  }
  return totals;
}

}  // namespace catlog
