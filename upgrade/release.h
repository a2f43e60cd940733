#pragma once
// What this release installs and the texts it shows: fixed, code page 737.

namespace vorni::release {

inline constexpr char location_file[] = "path.dat";
inline constexpr char module_name[] = "morvak02";
inline constexpr char new_parameter_key[] = "diahir";
inline constexpr char new_parameter_value[] = "1";
// "1 Επιλογή εμφάνισης στη μετακίνηση τεμαχίου (1,2)", 49 bytes.
inline constexpr char new_parameter_description[] =
    "1 \x84\xA7\xA0\xA2\xA6\x9A\xE3 \x9C\xA3\xAD\xE1\xA4\xA0\xA9\x9E\xAA \xA9\xAB\x9E "
    "\xA3\x9C\xAB\x98\xA1\xE5\xA4\x9E\xA9\x9E \xAB\x9C\xA3\x98\xAE\xE5\xA6\xAC (1,2)";
inline constexpr char version_file[] = "vornivrs.tmp";
inline constexpr char version_key[] = "ekdosi";
inline constexpr char archive_directory_key[] = "diefth";
inline constexpr char main_program[] = "tovrikan.exe";
// " Αρχή αναβάθμισης", 17 bytes.
inline constexpr char start_message[] =
    "\x20\x80\xA8\xAE\xE3\x20\x98\xA4\x98\x99\xE1\x9F\xA3\xA0\xA9\x9E\xAA";
// " Τέλος αναβάθμισης", 18 bytes.
inline constexpr char end_message[] =
    "\x20\x92\xE2\xA2\xA6\xAA\x20\x98\xA4\x98\x99\xE1\x9F\xA3\xA0\xA9\x9E\xAA";

static_assert(sizeof(new_parameter_description) == 49 + 1);
static_assert(sizeof(start_message) == 17 + 1);
static_assert(sizeof(end_message) == 18 + 1);

} // namespace vorni::release
