#pragma once
// The steps that move and delete the suite's files, each a fixed series of
// command lines handed to run_command. None looks at what a command did.
// The base path and the archive directory, read from "path.dat" and the
// parameter file, must be plain path text (plain_path.h): otherwise the run
// ends with "Bad file name" before their line runs. The lines of a staged
// file run only when DOS finds it as a plain file before its first line
// (staged_file.h); otherwise each of them is left out and "File not found - "
// and the staged name are printed in its place.
#include "core/locations.h"
#include "core/text.h"

namespace vorni {

// Copies `name`.exe and `name`.obj from tmp_dir into the base directory, then
// deletes both from tmp_dir; a file that is not there keeps its lines out.
// An empty base_path ends the run with "Illegal function call" before any
// command.
void install_module(Text base_path, Text tmp_dir, Text name);

// Copies one staged file from tmp_dir into the suite directory its last three
// characters choose ("txt", "dat", "bmp", "jpg", "bat"), then deletes it from
// tmp_dir. A complete step that this release does not take: no step of the
// run calls it, the tests do, so that a release that routes its files has it
// ready.
void route_staged_file(const Locations& where, Text file);

// Deletes "???.zip" from `archive_dir`, used as stored.
void purge_archives(Text archive_dir);

// Deletes the upgrade program's own files, "vorni*.*", from the current
// directory.
void remove_own_files();

} // namespace vorni
