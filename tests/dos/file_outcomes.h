#pragma once
// One list of DOS calls whose answers the simulated PC must give as DOS
// does: opens, creates, deletes, renames and searches that succeed or fail,
// the handle table running full, cuts and stretches by zero-byte writes,
// device information, and memory block answers. It writes one line per call
// to standard output ("open-missing 2 ext 2": the error, then what AH=59h
// reports). The same source runs in FILEOUTC.EXE on DOS and inside a unit
// test on the simulated PC; both compare with file_outcomes.txt, recorded on
// FreeDOS.
//
// The tree it expects on the current drive:
//   \P\PATH.DAT  \P\RO.DAT (read-only)  \P\HID.DAT (hidden)  \P\TMP\
//   \P\DOWN\ A01.ZIP ABCD.ZIP B2.ZIP README U401.ZIP VORNI VORNI040.EXE
//            VORNIVRS.TMP X.Z  (in this directory order)
// and a second, empty drive with less than 8 MB free, for the rename across
// drives and a file that fills it.

namespace vorni {

void write_file_outcomes();

} // namespace vorni
