"""Whether a screenshot's text cells show their code page 737 letters.

The reference is the code page's own table (Python's cp737 codec: which
character each byte must show), drawn in Debian's console-setup fonts. An
engine draws with a font of its own, with other strokes and another place
in the cell, so a cell is compared with the reference glyph in each font and
each shift of a pixel, and the nearest counts. A cell passes when it is
nearer its letter than the glyph a stock VGA (code page 437) draws for the
same byte, and more of its pixels match that letter than not: a Greek DOS
shows the letter, a stock one its CP437 glyph, and a blank or garbled cell
neither.
"""
import pathlib
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
from make_font import read_psf1  # noqa: E402

# Greek fonts in the VGA, fixed and Terminus styles, and one that draws all
# of code page 437 for the wrong-page glyph.
FONTS = [
    f"/usr/share/consolefonts/{name}.psf.gz"
    for name in ("FullGreek-VGA16", "FullGreek-Fixed16", "FullGreek-Terminus16", "Uni2-VGA16")
]
CELL_WIDTH, CELL_HEIGHT = 8, 16
START_MESSAGE = " Αρχή αναβάθμισης"
END_MESSAGE = " Τέλος αναβάθμισης"
MOST_UNMATCHED = 0.5  # share of unmatched pixels a cell's letter may have


def reference_glyphs(fonts=FONTS):
    """Each character of code pages 737 and 437 -> its shapes (sets of lit
    pixels (x, y)), one per font that draws it."""
    chars = {bytes([b]).decode(page) for page in ("cp737", "cp437") for b in range(256)}
    shapes = {c: [] for c in chars}
    for font in fonts:
        glyphs, mapping = read_psf1(font)
        for c in chars:
            if c in mapping:
                line = glyphs[mapping[c]]
                shapes[c].append(
                    {
                        (x, y)
                        for y in range(CELL_HEIGHT)
                        for x in range(CELL_WIDTH)
                        if line[y] & (0x80 >> x)
                    }
                )
    return shapes


def cell_pixels(pixels, width, row, column, ink):
    """The pixels of the cell (row and column from 1) in the colour ink."""
    left, top = (column - 1) * CELL_WIDTH, (row - 1) * CELL_HEIGHT
    return {
        (x, y)
        for y in range(CELL_HEIGHT)
        for x in range(CELL_WIDTH)
        if pixels[(top + y) * width + left + x] == ink
    }


def start_message_failures(pixels, width, ink, glyphs):
    """The start message's failures: in the colour ink at row 2, column 1."""
    return check_text(pixels, width, 2, 1, START_MESSAGE, ink, glyphs)


def end_message_failures(pixels, width, ink, glyphs):
    """The end message's failures: the lowest text in the colour ink, below
    the start message, from column 1."""
    lit = [i for i, colour in enumerate(pixels) if colour == ink]
    row = lit[-1] // width // CELL_HEIGHT + 1 if lit else 0
    if row <= 2:
        return [f"no text in the messages' colour below row 2 (lowest row {row})"]
    return check_text(pixels, width, row, 1, END_MESSAGE, ink, glyphs)


def unmatched(cell, shapes):
    """The smallest share of pixels lit in one of the cell and a shape but
    not the other, over the shapes and their shifts by a pixel."""
    best = 1.0
    for shape in shapes:
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                moved = {(x + dx, y + dy) for x, y in shape}
                lit = len(cell) + len(moved)
                best = min(best, len(cell ^ moved) / lit if lit else 0.0)
    return best


def check_text(pixels, width, row, column, text, ink, glyphs):
    """A failure for each cell from (row, column) on that does not show its
    character of text in the colour ink."""
    errors = []
    for i, char in enumerate(text):
        cell = cell_pixels(pixels, width, row, column + i, ink)
        stock = char.encode("cp737").decode("cp437")
        own, other = unmatched(cell, glyphs[char]), unmatched(cell, glyphs[stock])
        if own > MOST_UNMATCHED or (stock != char and own >= other):
            errors.append(
                f"row {row} column {column + i} does not show {char!r} "
                f"({own:.2f} of it unmatched; {other:.2f} of the CP437 {stock!r})"
            )
    return errors
