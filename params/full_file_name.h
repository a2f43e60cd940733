#pragma once
// Full DOS names: the one form in which the program hands a name to DOS and
// compares two names (the same-file check).
#include <cstdint>

#include "core/text.h"

namespace vorni {

inline constexpr uint16_t max_full_name_chars = 129;

// A full name as DOS takes it: ASCIIZ, at most 129 characters.
struct DosName {
    char bytes[max_full_name_chars + 1];
};

// The full DOS name of `name`: drive (given, capitalised, or the current
// one), then the current directory of that drive unless the name starts at
// the root, then the name's components with a-z capitalised, 8.3 enforced
// (a dot inserted after eight characters, an extension cut to three), "."
// removed and ".." taking the directory before it. Bytes from 80h up are
// kept. Ends the run with "Device unavailable" for a drive DOS does not know
// or whose current directory it cannot give, and with "Bad file name" for a
// control byte or one of " + , : ; < = > [ ] |, a second dot in a component,
// ".." above the root, a wildcard in the last component when they are not
// allowed, or a result of more than 129 characters.
Text full_file_name(Text name, bool wildcards_allowed);

// Sets `name` to the ASCIIZ copy of a name that full_file_name gave.
void set_dos_name(DosName& name, Text full_name);

} // namespace vorni
