/*
 * Builds a channel's list text: a header sized to the name column, one line per song, a "*Total:"
 * line and two closing notices. The song lines come from format_song_lines, which may use several
 * threads and hands back blocks of text that are written in turn. It also returns the song count
 * and the byte total it adds up. display_listing writes that text to a file through
 * write_text_file, and writes the flag file only after the list has succeeded. Any failure is
 * reported on the console and gives nullopt.
 */
#include "listing/list_writer.h"

#include <charconv>
#include <cstring>
#include <string>

#include "listing/song_lines.h"
#include "listing/text_output.h"
#include "text/unicode.h"

namespace catlog {

namespace {

constexpr std::string_view flag_file = "lstrdy.flg";

// Pads to `width` columns as a fixed-width font shows them, so that names in
// any script line up (text_columns); a wider text is never cut.
void put_padded_right(text_writer& out, std::string_view text, int64_t width) {
  out.put(text);
  // Padding counts display columns, not bytes. A text as wide as `width` or wider gets no fill.
  const int64_t columns = static_cast<int64_t>(text_columns(text));
  if (width > columns) out.fill(' ', static_cast<size_t>(width - columns));
}

void put_number(text_writer& out, uint64_t value, int64_t width) {
  std::string text;
  append_number(text, value, width);
  out.put(text);
}

}  // namespace

listing_totals format_listing(text_writer& out, std::span<song* const> songs, int32_t namelength,
                              unsigned threads) {
  const int64_t width = namelength;
  out.put("*Available on #songharbor!\n");
  put_padded_right(out, "Filename", width);
  out.put("            size  channel \n");
  out.put('*');
  out.fill('-', 78);
  out.put('\n');

  // The returned value is the sum of the song sizes. The callback writes each block as it arrives.
  const uint64_t total =
      format_song_lines(songs, width, threads, [&out](std::string_view block) { out.put(block); });
  const uint64_t count = songs.size();

  out.put("*Total:");
  // The width is W − 15, so it goes negative when W is below 15, and the tests then show the count
  // left-aligned in 15 − W columns. For example, W = 11 gives "2" and three blanks before " Files
  // ".
  put_number(out, count, width - 15);
  out.put(" Files ");
  put_number(out, total, 12);
  out.put(" bytes\n");
  out.put("*List made by the original #SONGHARBOR script. Accept no substitutes!\n");
  out.put("*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\n");
  return {count, total};
}

std::optional<listing_totals> display_listing(std::string_view fname, std::span<song* const> songs,
                                              int32_t namelength, file_system& fs, console& con,
                                              unsigned threads) {
  listing_totals totals;
  // The lambda is where the totals are filled in. They are used only if the whole list was
  // written.
  const status listed = write_text_file(fname, fs, [&](text_writer& out) {
    totals = format_listing(out, songs, namelength, threads);
    return true;
  });
  if (!listed.ok()) {
    con.report(listed);
    return std::nullopt;
  }
  // The flag is reached only after the list has been written, so its presence marks a finished
  // list.
  const status flagged = write_text_file(flag_file, fs, [](text_writer& out) {
    out.put("done        ");
    return true;
  });
  // A flag failure gives a fixed message on the console's normal output, and the list file just
  // written stays in place.
  if (!flagged.ok()) {
    con.out("Error processing list.");
    return std::nullopt;
  }
  return totals;
}

}  // namespace catlog
