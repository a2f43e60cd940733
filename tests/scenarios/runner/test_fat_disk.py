"""The FreeDOS engine's disk images: a tree goes in and comes back whole,
empty directories included, and an empty disk reads back as an empty tree."""

import shutil
import subprocess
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
            self.assertEqual(
                int.from_bytes(mbr[0x1BE + 8 : 0x1BE + 12], "little"), fat_disk.FIRST_SECTOR
            )
            fat_disk.read_disk(image, back)
            return {
                str(p.relative_to(back)).upper(): (None if p.is_dir() else p.read_bytes())
                for p in back.rglob("*")
            }

    def test_files_and_empty_directories_come_back(self):
        found = self.round_trip(
            {"SUITE/PATH.DAT": b"C:\\SUITE\\\r\n", "SUITE/_DAT/A.DAT": b"\x1a"},
            dirs=["SUITE/_TMP", "EMPTY"],
        )
        self.assertEqual(
            found,
            {
                "SUITE": None,
                "SUITE/PATH.DAT": b"C:\\SUITE\\\r\n",
                "SUITE/_DAT": None,
                "SUITE/_DAT/A.DAT": b"\x1a",
                "SUITE/_TMP": None,
                "EMPTY": None,
            },
        )

    def test_empty_disk_reads_back_empty(self):
        self.assertEqual(self.round_trip({}), {})

    def test_read_only_attribute_lands_on_the_named_file_only(self):
        with tempfile.TemporaryDirectory() as scratch:
            tree, image = Path(scratch, "in"), Path(scratch, "c.img")
            (tree / "SUITE").mkdir(parents=True)
            for name in ("A.DAT", "B.DAT"):
                (tree / "SUITE" / name).write_bytes(b"x")
            fat_disk.make_disk(image, tree, 32)
            fat_disk.set_read_only(image, "C:\\SUITE\\A.DAT")
            listing = subprocess.run(
                ["mattrib", "-i", f"{image}@@32256", "::/SUITE/*"],
                capture_output=True,
                text=True,
                env=fat_disk.MTOOLS_ENVIRONMENT,
            )
            flags = {
                line.split("::/")[1].strip().upper(): line.split("::/")[0]
                for line in listing.stdout.splitlines()
                if "::/" in line
            }
            self.assertIn("R", flags["SUITE/A.DAT"])
            self.assertNotIn("R", flags["SUITE/B.DAT"])

    def test_fill_leaves_no_more_than_asked(self):
        for leave in (0, 10000):
            with self.subTest(leave=leave), tempfile.TemporaryDirectory() as scratch:
                tree, image = Path(scratch, "in"), Path(scratch, "c.img")
                tree.mkdir()
                (tree / "A.DAT").write_bytes(b"x")
                fat_disk.make_disk(image, tree, 2)
                fat_disk.fill_disk(image, Path(scratch), leave)
                free = fat_disk.free_bytes(image)
                self.assertLessEqual(free, leave)
                self.assertGreater(free + 4096, leave)  # within a cluster or so


if __name__ == "__main__":
    unittest.main()
