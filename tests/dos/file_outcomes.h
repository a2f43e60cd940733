#pragma once
// One list of DOS calls whose answers the simulated PC must give as DOS
// does: opens, creates, deletes, renames and searches that succeed or fail,
// the handle table running full, directories that fill, cuts and stretches
// by zero-byte writes, device information, and memory block answers. It
// writes one line per call to standard output ("open-missing 2 ext 2": the
// error, then what AH=59h reports). The same source runs in FILEOUTC.EXE on
// DOS and inside a unit test on the simulated PC; both compare with
// file_outcomes.txt, recorded on FreeDOS.
//
// The tree it expects on the current drive:
//   \P\PATH.DAT  \P\RO.DAT (read-only)  \P\HID.DAT (hidden)  \P\TMP\ (empty)
//   \P\DOWN\ A01.ZIP ABCD.ZIP B2.ZIP README U401.ZIP VORNI VORNI040.EXE
//            VORNIVRS.TMP X.Z  (in this directory order)
// and a second drive, a 720 KB floppy (clusters of 1,024 bytes, a root of
// 112 entries) holding only an empty directory \SUB, for the rename across
// drives, a file that fills it and directories that fill.

namespace vorni {

void write_file_outcomes();

} // namespace vorni
