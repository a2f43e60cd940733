#pragma once
// Reading and writing the bytes of one open handle: the console collects
// what is written to it, the other devices take it and give nothing, a file
// grows only as far as its drive's free space allows.
#include <cstdint>

#include "platform/sim/handles.h"
#include "platform/sim/machine.h"

namespace vorni::sim {

// The bytes read (0 at the end of a file or from a device).
uint16_t read_bytes(OpenFile& open_file, uint8_t* buffer, uint16_t count);
// The bytes stored; fewer than `count` when the disk fills. A count of 0
// makes the file end at the current position.
uint16_t write_bytes(Machine& machine, OpenFile& open_file, const uint8_t* bytes, uint16_t count);

} // namespace vorni::sim
