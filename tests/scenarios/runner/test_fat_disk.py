"""The FreeDOS engine's disk images: a tree goes in and comes back whole,
empty directories included, and an empty disk reads back as an empty tree."""

import shutil
import tempfile
import unittest
from pathlib import Path

import fat_disk


@unittest.skipUnless(shutil.which("mformat"), "mtools is not installed")
class DiskRoundTrip(unittest.TestCase):
    def round_trip(self, files: dict, dirs=()) -> dict:
        with tempfile.TemporaryDirectory() as scratch:
            tree, back, image = Path(scratch, "in"), Path(scratch, "out"), Path(scratch, "c.img")
            tree.mkdir()
            for name, data in files.items():
                (tree / name).parent.mkdir(parents=True, exist_ok=True)
                (tree / name).write_bytes(data)
            for name in dirs:
                (tree / name).mkdir(parents=True, exist_ok=True)
            fat_disk.make_disk(image, tree, 32)
            with open(image, "rb") as disk:
                mbr = disk.read(512)
            self.assertEqual(mbr[510:], b"\x55\xaa")
            self.assertEqual(mbr[0x1BE + 4], fat_disk.FAT16_TYPE)
            self.assertEqual(int.from_bytes(mbr[0x1BE + 8:0x1BE + 12], "little"), fat_disk.FIRST_SECTOR)
            fat_disk.read_disk(image, back)
            return {str(p.relative_to(back)).upper(): (None if p.is_dir() else p.read_bytes())
                    for p in back.rglob("*")}

    def test_files_and_empty_directories_come_back(self):
        found = self.round_trip({"SUITE/PATH.DAT": b"C:\\SUITE\\\r\n", "SUITE/_DAT/A.DAT": b"\x1a"},
                                dirs=["SUITE/_TMP", "EMPTY"])
        self.assertEqual(found, {
            "SUITE": None, "SUITE/PATH.DAT": b"C:\\SUITE\\\r\n", "SUITE/_DAT": None,
            "SUITE/_DAT/A.DAT": b"\x1a", "SUITE/_TMP": None, "EMPTY": None,
        })

    def test_empty_disk_reads_back_empty(self):
        self.assertEqual(self.round_trip({}), {})


if __name__ == "__main__":
    unittest.main()
