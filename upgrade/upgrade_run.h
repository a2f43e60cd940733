#pragma once
// The upgrade run: the release's step list.
#include "core/locations.h"

namespace vorni {

// The release's fixed step list, from the screen set-up to the hand-off. It
// never returns: the run ends in the hand-off or in a stop.
[[noreturn]] void upgrade_run();

// The closing half of the run, in the suite `where` lies: the new version,
// the archive purge, the end message, the fade-out, the self-removal and the
// hand-off.
[[noreturn]] void finish_upgrade(const Locations& where);

} // namespace vorni
