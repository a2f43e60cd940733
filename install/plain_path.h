#pragma once
// Command lines are built only from plain path text: a part read from
// "path.dat" or the parameter file that holds a blank, a wildcard, a control
// byte, a double quote or one of % + , / ; < = > [ ] |, or a colon anywhere
// but as the drive separator, ends the run with "Bad file name" before its
// line runs. Such input can then never redirect, pipe, widen or split a copy
// or delete: an interpreter may expand %NAME% from the environment (FreeCOM
// does), so the text checked would not be the text acted on, and '/' is the
// interpreter's switch character.
#include "core/text.h"

namespace vorni {

void require_plain_path(Text part);

} // namespace vorni
