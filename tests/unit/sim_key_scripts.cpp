// The simulated PC's keyboard BIOS takes key bytes as the real ones do: the
// scripts of tests/dos/key_scripts.cpp fed to each of its two BIOSes, line
// by line against what KEYPROBE.EXE recorded on DOSBox 0.74 and on FreeDOS
// in qemu (SeaBIOS); and the sim's named keys are the bytes those machines
// send for the same keys.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/sim/hardware/keyboard_bios.h"
#include "platform/sim/hardware/keyboard_controller.h"
#include "tests/dos/key_scripts.h"

namespace vorni::test {
namespace {

using keyprobe::key_script_count;
using keyprobe::key_scripts;

struct Recording {
    std::map<std::string, std::string> scripts; // name -> its whole line
    std::map<std::string, std::string> keys;    // the engine's key name -> "1D 46 ..."
};

Recording recorded(const std::string& engine) {
    std::ifstream file(VORNI_SOURCE_DIR "/tests/dos/key_scripts." + engine + ".txt");
    EXPECT_TRUE(file) << "tests/dos/key_scripts." << engine << ".txt is missing";
    Recording recording;
    for (std::string line; std::getline(file, line);) {
        if (line.rfind("key ", 0) == 0) {
            const size_t colon = line.find(": ");
            recording.keys[line.substr(4, colon - 4)] = line.substr(colon + 2);
        } else {
            recording.scripts[line.substr(0, line.find(' '))] = line;
        }
    }
    return recording;
}

std::string hex_bytes(const sim::keys::Bytes& bytes) {
    std::string text;
    char digits[4];
    for (uint8_t byte : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        text += (text.empty() ? "" : " ") + std::string(digits);
    }
    return text;
}

// The script's line as the simulated BIOS leaves its state.
std::string simulated_line(sim::BiosKind kind, const keyprobe::KeyScript& script) {
    sim::KeyboardBios bios(kind);
    sim::KeyBuffer buffer;
    for (uint8_t i = 0; i < script.count; ++i) bios.take(script.bytes[i], buffer);
    keyprobe::BiosKeyState state;
    state.flags_17 = bios.flags_17();
    state.flags_18 = bios.flags_18();
    state.flags_96 = bios.flags_96();
    state.ctrl_break_calls = uint8_t(bios.ctrl_break_calls());
    state.print_screen_calls = uint8_t(bios.print_screen_calls());
    for (uint16_t word : buffer.buffer())
        if (state.words < keyprobe::buffer_words_shown) state.buffer[state.words++] = word;
    char text[160];
    keyprobe::describe(script, state, text);
    return text;
}

struct Engine {
    const char* recording;
    sim::BiosKind kind;
};
const Engine engines[] = {{"dosbox", sim::BiosKind::dosbox}, {"freedos", sim::BiosKind::seabios}};

TEST(SimKeyboardBios, EveryScriptLeavesTheStateTheRealBiosLeft) {
    for (const Engine& engine : engines) {
        SCOPED_TRACE(engine.recording);
        const Recording recording = recorded(engine.recording);
        ASSERT_EQ(recording.scripts.size(), size_t(key_script_count));
        for (uint8_t i = 0; i < key_script_count; ++i) {
            const auto line = recording.scripts.find(key_scripts[i].name);
            ASSERT_NE(line, recording.scripts.end()) << key_scripts[i].name << " not recorded";
            EXPECT_EQ(simulated_line(engine.kind, key_scripts[i]), line->second);
        }
    }
}

TEST(SimKeyboardBios, TheNamedKeysAreTheBytesTheMachinesSend) {
    struct NamedKey {
        const char* sim_name;
        const char* engine;
        const char* engine_name;
    } named[] = {
        {"ctrl+break", "dosbox", "ctrl+Scroll_Lock"},
        {"ctrl+break-key", "freedos", "ctrl-pause"},
        {"pause", "dosbox", "Pause"},
        {"pause", "freedos", "pause"},
        {"ctrl+pause", "dosbox", "ctrl+Pause"},
        {"ctrl+numlock", "dosbox", "ctrl+Num_Lock"},
        {"ctrl+prtsc", "dosbox", "ctrl+KP_Multiply"},
        {"ctrl+prtsc-key", "freedos", "ctrl-print"},
        {"ins", "dosbox", "Insert"},
        {"ins", "freedos", "insert"},
        {"capslock", "dosbox", "Caps_Lock"},
        {"numlock", "dosbox", "Num_Lock"},
        {"scrolllock", "dosbox", "Scroll_Lock"},
        {"alt", "dosbox", "Alt_L"},
        {"right-alt", "freedos", "alt_r"},
        {"right-ctrl", "freedos", "ctrl_r"},
        {"shift", "dosbox", "Shift_L"},
        {"a", "dosbox", "a"},
    };
    const Recording dosbox = recorded("dosbox"), freedos = recorded("freedos");
    for (const NamedKey& key : named) {
        SCOPED_TRACE(key.sim_name);
        const Recording& recording = std::string(key.engine) == "dosbox" ? dosbox : freedos;
        const auto bytes = recording.keys.find(key.engine_name);
        ASSERT_NE(bytes, recording.keys.end()) << key.engine_name << " not recorded";
        const std::optional<sim::keys::Bytes> sim_bytes = sim::keys::named(key.sim_name);
        ASSERT_TRUE(sim_bytes);
        EXPECT_EQ(hex_bytes(*sim_bytes), bytes->second);
    }
}

} // namespace
} // namespace vorni::test
