#pragma once

namespace vorni {

// The release's fixed step list, from the screen set-up to the hand-off. It
// never returns: the run ends in the hand-off or in a stop.
[[noreturn]] void upgrade_run();

// The closing half of the run: the new version, the archive purge, the end
// message, the fade-out, the self-removal and the hand-off.
[[noreturn]] void finish_upgrade();

} // namespace vorni
