#pragma once
// The configuration check (catlog --check): reads drives.ini and desc.ini in
// the current directory as the catalogue job does, writes no file, and says
// on the console's standard output, one line each, what the job will do with
// them.
//
// drives.ini, with the job's own reading rules (section line, "=" splitting,
// no trimming), line by line:
// - every path prefix it will scan, with the host folder it maps to and
//   whether that folder can be read; for a drive that is not mapped, the
//   DOSDRIVE_X variable to set; a prefix without a final separator, with the
//   folder it searches and the start of the names it looks for; a prefix
//   listed again, whose songs the list then holds twice;
// - a prefix that ends with a blank (it finds only names that begin with
//   one), and tokens that look like paths but are ignored: a host path
//   ("/srv/music/"), a blank before the drive letter (also "1 = C:\..."), a
//   UTF-8 byte-order mark before it, or any other token holding a separator;
// - a line longer than the line reader's pieces, with the pieces it becomes
//   (each is read as a line of its own).
// Each readable prefix is walked as the job walks it (once, however often it
// is listed), and what the walk reports below it is said with it: folders
// that cannot be read, and per folder the names left out for a backslash or
// a control byte. Then, under "songs:", how many the list would hold, and a
// warning that names the longest title when its name column pushes the sizes
// out of every 62-column result line of a search.
// desc.ini (a byte-order mark at its start skipped, as the job does), line
// by line: keys that can never match a song's title (capital
// letters in any script, with the key in lower case; a blank before "=", no
// "=", no ".mp3", a separator, a byte-order mark); keys whose composed (NFC)
// and decomposed (NFD) forms differ, which match only a file name stored in
// the key's own form, with the other form; keys given again (only the first
// one counts); a line longer than the line reader's pieces.
//
// Each message names the file, the line, the token in double quotes and the
// reason. Both files are read once, and each tree walked once; a repeated key or prefix is found
// with a sorted map, so a large file costs n log n.
//
// drives.ini is read by the job's own reader, and a prefix or a file that
// cannot be used is described by the job's own diagnosis (configuration.h),
// so the two name the same fix.
//
// Returns true when catlog -c would scan every prefix as meant and write a
// list of songs: drives.ini could be read, names at least one prefix, every
// prefix is a readable folder (searched with the final name as written) that
// ends in no blank and whose walk reports nothing that fails the job, no
// token is ignored, at least one song is found, and desc.ini is missing or
// can be read. A title too long for the sizes is a warning only.

#include "platform/console.h"
#include "platform/file_system.h"

namespace catlog {

bool check_configuration(file_system& fs, console& con);

}  // namespace catlog
