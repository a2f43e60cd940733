// The failure messages by their numbers, as the table of failures lists them,
// and the text of a number that has none.
#include <gtest/gtest.h>

#include <string>

#include "core/messages.h"

namespace vorni {
namespace {

// Checks message_text from both sides: the numbers that have a message give its exact text, and
// numbers without one share a single fallback. Numbers are cast to Message, so the lookup has to
// cope with values that have no text.
TEST(FailureMessages, EachNumberHasTheTextOfTheTable) {
    const std::pair<int, std::string> table[] = {
        {5, "Illegal function call"},   {7, "Out of memory"},        {14, "Out of string space"},
        {24, "Device timeout"},         {25, "Device fault"},        {27, "Out of paper"},
        {53, "File not found"},         {54, "Bad file mode"},       {55, "File already open"},
        {57, "Device I/O error"},       {58, "File already exists"}, {61, "Disk full"},
        {62, "Input past end of file"}, {64, "Bad file name"},       {67, "Too many files"},
        {68, "Device unavailable"},     {70, "Permission denied"},   {71, "Disk not ready"},
        {72, "Disk-media error"},       {74, "Rename across disks"}, {75, "Path/File access error"},
        {76, "Path not found"},
    };
    // The expected side is a std::string, so the characters are compared and not an address.
    for (const auto& [number, text] : table)
        EXPECT_EQ(message_text(Message(number)), text) << number;
    EXPECT_EQ(message_text(Message::dos_memory_arena_error), std::string("DOS memory-arena error"));
    EXPECT_EQ(message_text(Message::far_heap_corrupt), std::string("Far heap corrupt"));
}

TEST(FailureMessages, ANumberWithoutTextIsUnprintable) {
    // Several of these sit at the edges of the table: 4 and 8 around 5 to 7, 52 and 77 around 53
    // to 76.
    for (int number : {0, 1, 4, 8, 52, 77, 249, 252, 255})
        EXPECT_EQ(message_text(Message(number)), std::string("Unprintable error")) << number;
}

} // namespace
} // namespace vorni
