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

void put_number(text_writer& out, uint64_t value, int64_t width) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  size_t length = end - digits;
  if (width < 0) {
    // A negative field width left-aligns, as printf does with "%*u".
    out.put(std::string_view(digits, length));
    if (-width > static_cast<int64_t>(length)) out.fill(' ', -width - length);
    return;
  }
  if (width > static_cast<int64_t>(length)) out.fill(' ', width - length);
  out.put(std::string_view(digits, length));
}

}  // namespace

listing_totals format_listing(text_writer& out, const people& person, int32_t namelength) {
  const int64_t width = namelength;
  out.put("*Available on #songharbor!\n");
  put_padded_right(out, "Filename", width);
  out.put("            size  channel \n");
  out.put('*');
  out.fill('-', 78);
  out.put('\n');

  uint64_t count = 0;
  uint64_t total = 0;
  for (const song* s = person.firstsong; s; s = s->next) {
    put_padded_right(out, s->title, width);
    out.put(' ');
    put_number(out, s->size, 10);
    out.put(" bytes #SongHarbor");
    if (s->has_description()) {
      out.put(' ');
      out.put(s->description);
      // A description cut from an over-long line has no line end; without one
      // the next entry would join this line.
      if (s->description.empty() || s->description.back() != '\n') out.put('\n');
    } else {
      out.put('\n');
    }
    ++count;
    total += s->size;
  }

  out.put("*Total:");
  put_number(out, count, width - 15);
  out.put(" Files ");
  put_number(out, total, 12);
  out.put(" bytes\n");
  out.put("*List made by the original #SONGHARBOR script. Accept no substitutes!\n");
  out.put("*NOTICE: If you like the song, buy the CD otherwise delete the file after 24 hours!\n");
  return {count, total};
}

std::optional<listing_totals> display_listing(std::string_view fname, const people& person,
                                              int32_t namelength, file_system& fs, console& con) {
  listing_totals totals;
  const status listed = write_text_file(fname, fs, [&](text_writer& out) {
    totals = format_listing(out, person, namelength);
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
