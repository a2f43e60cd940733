#pragma once
// Whether a staged file may be named in a copy or delete line: the
// interpreters' COPY and DEL do harm with anything but a plain file there.
// FreeCOM's COPY of a missing source deleted the installed target; DEL of a
// directory asks "All files in directory will be deleted! Are you sure
// (Y/N)?" (FreeCOM, DOSBox-X), so the run would wait and a key would delete
// what it holds; a device would be read or written as the file.
#include "core/text.h"

namespace vorni {

// True when DOS finds `name` (used as given) as a normal or read-only file
// (INT 21h AH=4Eh, attribute 0): not when it is missing, hidden, a
// directory or a character device. Never fails: a search DOS refuses (no
// such directory, a bad name) finds nothing; a critical error ends the run
// through its handler.
bool is_plain_file(Text name);

} // namespace vorni
