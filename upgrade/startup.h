#pragma once

namespace vorni {

// The whole program: start-up checks and set-up, then the upgrade run. It
// never returns; every end goes through close_down. The DOS start-up code and
// the simulated PC's runner call it with a fresh process.
[[noreturn]] void program_main();

} // namespace vorni
