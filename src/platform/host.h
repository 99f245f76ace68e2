#pragma once
// What the program takes from its host: the file system it works on and the
// terminal streams it prints to. Each host implements this in its own folder
// (posix/, windows/); CMake builds the one for the target.

#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/host_advice.h"

namespace catlog {

// The host's file system as the process environment sets it up. With
// `long_names` false every entry goes by its 8.3 name: the one the file
// system stores, or an alias (short_name.h) where it stores none.
std::unique_ptr<file_system> make_host_file_system(bool long_names);

// The same, with long names unless the environment variable LFN begins with
// "n" or "N".
std::unique_ptr<file_system> make_host_file_system();

// The arguments after the command name, as UTF-8 text; `argc` and `argv`
// are main's. (Windows hands main its arguments in the local code page, so
// there they are taken from the wide command line instead.)
std::vector<std::string> host_arguments(int argc, char** argv);

// Standard output and standard error, unbuffered (there are only a few lines).
std::unique_ptr<console> make_host_console();

// What to tell a person about drives and quoting on this host: posix_advice()
// or windows_advice() (host_advice.h).
const host_advice& host_advice_texts();

}  // namespace catlog
