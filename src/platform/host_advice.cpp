/*
 * Builds the two hosts' advice tables, each a function-local static that callers get by reference,
 * with the missing-drive fix stored as a function of the letter. quoted_pattern wraps a pattern in
 * whichever table's quote character it is given.
 */
#include "platform/host_advice.h"

namespace catlog {

namespace {

// Builds the variable name from the letter itself, so 'D' gives "set DOSDRIVE_D".
std::string posix_missing_drive(char drive) {
  return "drive " + std::string(1, drive) + ": is not mapped; set DOSDRIVE_" +
         std::string(1, drive) + " to the host folder it stands for";
}

std::string windows_missing_drive(char drive) {
  // Built once as "D:" because the message names it twice: in the subject and in the subst
  // example.
  const std::string letter = std::string(1, drive) + ":";
  return "drive " + letter + " does not exist; connect it, or give a folder its letter (subst " +
         letter + " D:\\Music)";
}

}  // namespace

// With posix_advice() and *let it be*, this gives '*let it be*'; the quote is a char, joined to
// the string by std::string's operator+.
std::string quoted_pattern(const host_advice& advice, std::string_view pattern) {
  return advice.quote + std::string(pattern) + advice.quote;
}

const host_advice& posix_advice() {
  // Initialized on the first call only, so the returned reference stays valid for the rest of the
  // program; designated initializers must keep the struct's member order.
  static const host_advice advice = {
      .quote = '\'',
      .quoting_help = "      Quote the pattern, or the shell expands it.\n",
      .drives_help = R"(  C: is the host root / unless DOSDRIVE_C names another folder, so
  C:\srv\music\ is /srv/music.  Any other drive X: is the folder named by
  DOSDRIVE_X and does not exist without it:
      DOSDRIVE_D=/srv/music catlog -c list.txt    (drives.ini says D:\)
)",
      .drive_variables_help = "  DOSDRIVE_C ... DOSDRIVE_Z   the drive map above\n",
      .missing_drive = posix_missing_drive,
      .no_drive_letter = "write it with a drive letter that DOSDRIVE_X maps to a host folder",
      .extra_arguments =
          "the shell may have expanded the pattern into file names: quote it, as in '*let it be*'",
  };
  return advice;
}

const host_advice& windows_advice() {
  static const host_advice advice = {
      .quote = '"',
      .quoting_help =
          "      Put the pattern in double quotes when it holds a blank; single\n"
          "      quotes would become part of it.\n",
      .drives_help = R"(  A drive letter is the drive of that letter on this computer, so
  D:\Music\ is the folder Music on drive D:.  A network drive or a folder
  given a letter with subst is scanned as any other drive; a drive that is
  not connected is reported and not scanned.  For example:
      subst M: C:\Users\Public\Music    (drives.ini then says M:\)
)",
      .drive_variables_help = "",
      .missing_drive = windows_missing_drive,
      .no_drive_letter = "write it with its drive letter, as C:\\Music\\",
      .extra_arguments =
          "a pattern that holds a blank must stand in double quotes, as in "
          "\"*let it be*\"",
  };
  return advice;
}

}  // namespace catlog
