#pragma once
// The operations on the suite's parameter file, dat_dir + "stelmida.dat"
// (the directory strings come from the run, core/locations.h), and the two
// file operations its rewrite needs. Each opens, uses and closes
// its files before it returns, holds one record at a time and ends the run
// through the failure stop on any failure; nothing is rolled back.
#include "core/code_place.h"
#include "core/text.h"

namespace vorni {

inline constexpr char parameter_file_name[] = "stelmida.dat";
inline constexpr char parameter_copy_name[] = "stelmida.tmp";

// Appends one record to the parameter file (created when missing), at a
// Ctrl-Z among its last 128 bytes or else at its end. The file is not
// searched: a record with the same key stays and the new one follows it.
void add_parameter(Text dat_dir, Text key, Text value, Text description);

// Rewrites the parameter file through tmp_dir + "stelmida.tmp", giving every
// record whose key equals `key` byte for byte the value `value`; then deletes
// the parameter file and gives the copy its name.
void set_parameter(Text dat_dir, Text tmp_dir, Text key, Text value);

// Replaces `value` by the value of the first record whose key equals `key`;
// leaves it as it was when none does.
void get_parameter(Text dat_dir, Text key, Text& value);

// Deletes every normal or read-only file matching `name` (wildcards allowed),
// in the order DOS finds them. One action, at `where`.
void delete_file(Text name, CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

// Gives the file `old_name` the name `new_name` on the same drive; never
// replaces an existing file. One action, at `where`.
void rename_file(Text old_name, Text new_name,
                 CodePlace where = CodePlace::at(__builtin_FILE(), __builtin_LINE()));

} // namespace vorni
