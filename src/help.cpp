/*
 * Assembles the --help text from fixed sections and the host's advice on drives, quoting and
 * environment variables, gives the --version text, and tells which arguments ask for help.
 * help_text(advice) joins the pieces in one fixed order: the usage line, the two jobs, the host's
 * quoting help with an example, the other jobs and files, the drives, the environment and the exit
 * statuses. The form without arguments builds that text once for this host and keeps it for the
 * life of the program.
 */
#include "help.h"

#include "platform/host.h"
#include "text/unicode.h"

namespace catlog {

namespace {

// The raw string opens with a line end, so a blank line follows the usage line that help_text puts
// before it.
constexpr std::string_view catalogue_job = R"(
Jobs:
  catlog -c LIST
      Build the catalogue of the song files (names holding ".mp3" in any
      case) under the folders named in drives.ini, give each a description
      from desc.ini, sort them by name, write the list to LIST and then
      the flag lstrdy.flg.  A line of the list holds a file name (not the
      folders above it), the size and the description.  Names are listed
      in lower case in every script (ÉTÉ.MP3 as été.mp3), in a column as
      wide as the longest name in columns (a wide CJK character takes two,
      a combining accent none): one long name widens it for every line.
      Example: catlog -c list.txt
)";

// No line end opens this one, so it follows the -c example directly; help_text appends the host's
// quoting help and an example after it.
constexpr std::string_view search_job = R"(  catlog -s LIST MAX PATTERN
      Copy up to MAX lines of LIST that match PATTERN into found.txt, each
      cut or padded to 62 columns, never inside a character: a name column
      of 32 columns or more leaves no room for the description, one of 52
      or more cuts the size too.  The pattern covers the whole line, letter
      case ignored in every script: * is any run of characters, ? any one
      character with its accents.  A letter without an accent also matches
      it with accents (*bjork* finds Björk), one with an accent only
      itself; an accent typed composed or decomposed is the same.  Folder
      names are not in the list: search a song or an artist as the file
      names (or descriptions) spell it.
)";

// Ends with the Drives heading, whose body is the host's drives_help, appended next in help_text.
constexpr std::string_view other_jobs_and_files = R"(  catlog --check
      Read drives.ini and desc.ini, write nothing, and say what -c would
      scan, what it would ignore, and which descriptions can never match.
  catlog --help       this text (also -h, -? and /?)
  catlog --version    the name and version, and the Unicode version
  Only the first two characters of -c and -s count: -C and -cat work too.

Files (in the current folder; text with CR LF line ends):
  drives.ini   read by -c and --check: every piece between "=" signs whose
               second character is ":" is a folder to scan, e.g.
               1=C:\MP3\=D:\
  desc.ini     read by -c and --check: the name as listed, in lower case
               and byte for byte, "=", the description, e.g.
               let it be.mp3=Single version  (a key with composed accents
               matches only a name stored composed, and the other way
               round; --check names a key that misses its song so)
  LIST         written by -c (an older list is replaced only once the new
               one is complete), read by -s
  lstrdy.flg   written by -c once the list is complete
  found.txt    written by -s

Drives:
)";

// Follows the host's drive variables under the Environment heading.
constexpr std::string_view names_variable =
    R"(  LFN          when it begins with n or N, names are used in their short
               8.3 form instead of their long form
)";

// The leading line end leaves a blank line between the environment and the exit statuses.
constexpr std::string_view exit_statuses = R"(
Exit status:
  0  the job was done; --check: every path to scan leads to a folder that
     can be read, and the list would hold songs
  1  it failed at run time (a file could not be opened, created or written,
     a folder could not be read, memory ran out; -c with no path to scan
     writes no list and keeps the older one); --check: -c would fail or
     list no song, or a piece of drives.ini is ignored
  2  a usage error (the usage line or HUH?)
)";

}  // namespace

std::string help_text(const host_advice& advice) {
  // The order must stay as it is: the tests require the text to start with usage_text and hold
  // every section, and each line, host advice included, must fit in 79 columns.
  return std::string(usage_text) + std::string(catalogue_job) + std::string(search_job) +
         std::string(advice.quoting_help) + "      Example: catlog -s list.txt 10 " +
         quoted_pattern(advice, "*let it be*") + "\n" + std::string(other_jobs_and_files) +
         std::string(advice.drives_help) + "\nEnvironment:\n" +
         std::string(advice.drive_variables_help) + std::string(names_variable) +
         std::string(exit_statuses);
}

std::string_view help_text() {
  // A function-local static is built on the first call only, and C++ makes that first build safe
  // across threads; the returned view points into it, so it stays valid until the program ends.
  static const std::string text = help_text(host_advice_texts());
  return text;
}

// Letter case, accents and columns follow one Unicode version on every host;
// a list made by another version may differ, so the version is named.
std::string version_text() {
  return std::string("catlog ") + CATLOG_VERSION + "\nUnicode " + unicode_version() + "\n";
}

// Only these four exact spellings count: unlike -c and -s, no prefix or other letter case is
// taken, so -help or --HELP are not help options.
bool is_help_option(std::string_view arg) {
  return arg == "--help" || arg == "-h" || arg == "-?" || arg == "/?";
}

}  // namespace catlog
