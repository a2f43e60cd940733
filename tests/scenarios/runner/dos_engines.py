"""The DOS engines by name, each starting the real VORNI040.EXE: another
engine is one more module beside these and one more entry here."""

from engine_dosbox import DosboxEngine
from engine_dosboxx import DosboxXEngine
from engine_freedos import FreedosEngine

DOS_ENGINES = {"dosbox": DosboxEngine, "dosboxx": DosboxXEngine, "freedos": FreedosEngine}
