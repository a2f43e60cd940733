#pragma once
// Direct port output (OUT): the VGA DAC write index and data ports.
#include <cstdint>

namespace vorni {

inline constexpr uint16_t port_dac_write_index = 0x3C8;
inline constexpr uint16_t port_dac_data = 0x3C9;

// OUT DX, AL.
void port_write(uint16_t port, uint8_t value);

} // namespace vorni
