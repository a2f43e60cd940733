#pragma once
// The keyboard as the keyboard watch sees it: its hook into the BIOS (the
// keyboard intercept INT 15h AH=4Fh, or the keyboard interrupt INT 09h
// itself), the BIOS shift flags and its marks of a prefix byte, the BIOS
// feature byte that says whether the intercept is called, and the network
// check of INT 2Ah.
#include <cstdint>

#include "platform/interrupts.h"

namespace vorni {

inline constexpr uint8_t vector_keyboard_interrupt = 0x09;
inline constexpr uint8_t vector_keyboard_intercept = 0x15;

enum class KeyboardHook : uint8_t { intercept, interrupt };

// Bits of the BIOS shift flags (0040h:0017h).
inline constexpr uint8_t shift_right_shift = 0x01;
inline constexpr uint8_t shift_left_shift = 0x02;
inline constexpr uint8_t shift_ctrl = 0x04;
inline constexpr uint8_t shift_alt = 0x08;

// The marks the BIOS keeps of a prefix byte it has taken for a key byte
// still to come (0040h:0096h, bits 0 and 1).
inline constexpr uint8_t bios_mark_e1 = 0x01;
inline constexpr uint8_t bios_mark_e0 = 0x02;

// Feature byte 1, bit 4: the BIOS keyboard interrupt calls INT 15h AH=4Fh.
inline constexpr uint8_t feature_calls_keyboard_intercept = 0x10;

// The BIOS shift flags byte at 0040h:0017h, as it is at this moment.
uint8_t bios_shift_flags();

// The BIOS's prefix marks as they are at this moment.
uint8_t bios_prefix_marks();
// Clears them: the BIOS forgets a prefix whose key byte the watch swallowed,
// as it would have on taking that byte. Called inside the keyboard interrupt.
void clear_bios_prefix_marks();

// INT 15h AH=C0h: feature byte 1 of the BIOS configuration table (ES:BX+5),
// or 0 when the BIOS does not answer the call.
uint8_t bios_feature_byte_1();

// INT 2Ah AH=00h: true when AH comes back non-zero (a network is installed).
// Only meaningful under DOS 3 or later.
bool network_installed();

// The address of the program's keyboard handler for `hook`, to put into its
// vector. The handler asks on_keyboard_byte about every byte the keyboard
// sends and passes the bytes that go on to `next` (the vector found when the
// watch was put in); the bytes it swallows never reach the BIOS.
FarPointer own_keyboard_handler(KeyboardHook hook, FarPointer next);

// Entry point of the logic that the keyboard handler calls, inside the
// keyboard interrupt and on the program's own stack, for each byte: true when
// the byte goes on to the BIOS, false when it is swallowed.
bool on_keyboard_byte(uint8_t scan_byte);

// Points at which the run lets a key in: at each action check, and at each
// turn of the paused wait. On DOS the keyboard interrupt comes whenever a key
// does, so these do nothing there; the simulated PC delivers its scripted
// keys at them.
void keyboard_check_point();
void keyboard_idle();

} // namespace vorni
