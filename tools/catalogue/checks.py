"""Checks a puzzle catalogue ("puzzlelist.plist") and its pictures.

Shared by tools/check-catalogue, tools/make-pack and tools/catalogue/build so that a pack is
refused for exactly the faults the checker reports.

The game trusts the catalogue completely: the letter pool has twenty buttons, the answer boxes
stand in at most two rows of ten columns, and a picture that cannot be found or decoded leaves
the frame empty. Everything the game assumes is checked here.
"""

import functools
import plistlib
import re
import struct
from dataclasses import dataclass
from pathlib import Path

MAX_LETTERS = 20
MAX_CHARACTERS = 20
ROW_COLUMNS = 10
SEPARATORS = " _"
# The game tries the picture base name with these extensions, in this order.
PICTURE_EXTENSIONS = (".png", ".jpg", ".webp")
# An answer's letters are drawn in each of the game's four bitmap fonts (pool, boxes, badge and
# dialog texts), so a letter is accepted only when all four carry it.
FONTS_DIR = Path(__file__).resolve().parent.parent.parent / "assets" / "fonts"
GAME_FONTS = ("fut_w_60.fnt", "fut_b_60.fnt", "goldyfont.fnt", "font_lc.fnt")


@dataclass
class Finding:
    """One problem: where it is (1-based level and puzzle, 0 for none) and what it is."""

    level: int
    puzzle: int
    answer: str | None
    reason: str
    warning: bool = False

    def __str__(self):
        where = "catalogue"
        if self.level:
            where = f"level {self.level}"
        if self.puzzle:
            where += f", puzzle {self.puzzle}"
        if self.answer is not None:
            where += f' ("{self.answer}")'
        kind = "warning" if self.warning else "error"
        return f"{kind}: {where}: {self.reason}"


class CatalogueError(Exception):
    """The file cannot be read as an XML property list at all."""


def load_catalogue(path):
    """Reads an XML property list; the game's reader takes XML only, never binary lists."""
    try:
        with open(path, "rb") as f:
            return plistlib.load(f, fmt=plistlib.FMT_XML)
    except (OSError, plistlib.InvalidFileException, ValueError) as e:
        raise CatalogueError(f"cannot read {path}: {e}") from e
    except Exception as e:  # expat raises its own error types on malformed XML
        raise CatalogueError(f"cannot read {path}: {e}") from e


def dump_catalogue(levels):
    """The catalogue as the XML property list the game reads (keys sorted, so it is stable)."""
    return plistlib.dumps(levels, fmt=plistlib.FMT_XML, sort_keys=True)


def letters_of(answer):
    """The letters that get a box and a pool button: spaces and underscores get neither."""
    return answer.replace("_", "").replace(" ", "")


def word_split(answer):
    """The position of the space where the word layout breaks the answer into two rows, or
    None when the puzzle screen uses the lined layout.

    The word layout breaks at the space closest to the middle when both parts are shorter than
    ten; otherwise the lined layout fills rows of ten characters (separators keep their column).
    """
    n = len(answer)
    split, best = 0, None
    for s, ch in enumerate(answer):
        if ch == " ":
            distance = abs(n // 2 - (s + 1))
            if best is None or distance < best:
                split, best = s, distance
    rest = n - split - 1
    if rest < ROW_COLUMNS and 1 <= split <= ROW_COLUMNS - 1:
        return split
    return None


def box_rows(answer):
    """The rows of answer boxes the puzzle screen lays out, as slices of the answer."""
    split = word_split(answer)
    if split is not None:
        return [answer[:split], answer[split + 1 :]]
    return [answer[i : i + ROW_COLUMNS] for i in range(0, len(answer), ROW_COLUMNS)] or [""]


def find_picture(name, picture_dirs):
    """The file the game would show for a base name: the first extension in the first folder."""
    for ext in PICTURE_EXTENSIONS:
        for d in picture_dirs:
            candidate = Path(d) / (name + ext)
            if candidate.is_file():
                return candidate
    return None


def picture_size(path):
    """(width, height) read from the file's header, or None when it is not the format its
    extension names (the game decodes by content, but a mislabelled file is a packaging slip)."""
    try:
        with open(path, "rb") as f:
            head = f.read(64 * 1024)
    except OSError:
        return None
    ext = Path(path).suffix.lower()
    if ext == ".png":
        return _png_size(head)
    if ext == ".jpg":
        return _jpeg_size(head)
    if ext == ".webp":
        return _webp_size(head)
    return None


def _png_size(b):
    if len(b) < 24 or b[:8] != b"\x89PNG\r\n\x1a\n" or b[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", b[16:24])


def _jpeg_size(b):
    if b[:3] != b"\xff\xd8\xff":
        return None
    i = 2
    while i + 9 < len(b):
        if b[i] != 0xFF:
            return None
        marker = b[i + 1]
        length = struct.unpack(">H", b[i + 2 : i + 4])[0]
        # Start-of-frame markers carry the size; C4, C8 and CC are other tables.
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            h, w = struct.unpack(">HH", b[i + 5 : i + 9])
            return w, h
        i += 2 + length
    return None


def _webp_size(b):
    if len(b) < 30 or b[:4] != b"RIFF" or b[8:12] != b"WEBP":
        return None
    chunk = b[12:16]
    if chunk == b"VP8 " and b[23:26] == b"\x9d\x01\x2a":
        w, h = struct.unpack("<HH", b[26:30])
        return w & 0x3FFF, h & 0x3FFF
    if chunk == b"VP8L" and b[20] == 0x2F:
        bits = int.from_bytes(b[21:25], "little")
        return (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1
    if chunk == b"VP8X":
        w = int.from_bytes(b[24:27], "little") + 1
        h = int.from_bytes(b[27:30], "little") + 1
        return w, h
    return None


@functools.lru_cache(maxsize=None)
def font_letters(fonts_dir=FONTS_DIR):
    """The characters every one of the game's four bitmap fonts carries, read from their .fnt
    descriptors."""
    carried = None
    for name in GAME_FONTS:
        path = Path(fonts_dir) / name
        try:
            text = path.read_text(encoding="utf-8")
        except OSError as e:
            raise CatalogueError(f"cannot read the game font {path}: {e}") from e
        ids = {int(m) for m in re.findall(r"^char id=(\d+)", text, re.MULTILINE)}
        carried = ids if carried is None else carried & ids
    return frozenset(chr(c) for c in carried)


def answer_problems(answer):
    """(errors, warnings) for one answer text."""
    errors, warnings = [], []
    letters = letters_of(answer)
    if not letters:
        errors.append("the answer has no letters")
        return errors, warnings
    missing = sorted({ch for ch in letters if ch not in font_letters()})
    if missing:
        errors.append(
            "the answer has letters the game's fonts do not carry ("
            + " ".join(f"U+{ord(ch):04X}" for ch in missing)
            + ")"
        )
    if len(letters) > MAX_LETTERS:
        errors.append(
            f"the answer has {len(letters)} letters; the pool holds at most {MAX_LETTERS}"
        )
    if len(answer) > MAX_CHARACTERS:
        errors.append(
            f"the answer has {len(answer)} characters; two rows of boxes hold at most "
            f"{MAX_CHARACTERS}"
        )
        return errors, warnings
    rows = box_rows(answer)
    multi_word = any(ch in SEPARATORS for ch in answer)
    # The lined layout breaks after ten characters wherever that falls; a single long word
    # cannot avoid it, but an answer of several words should break between them.
    if multi_word and word_split(answer) is None and len(rows) == 2:
        end, start = rows[0][-1:], rows[1][:1]
        if end and start and end not in SEPARATORS and start not in SEPARATORS:
            errors.append(
                f'a word is split across the two rows of boxes ("{rows[0]}" / "{rows[1]}")'
            )
    if answer[0] in SEPARATORS or answer[-1] in SEPARATORS:
        warnings.append("the answer starts or ends with a space or underscore")
    elif any(a in SEPARATORS and b in SEPARATORS for a, b in zip(answer, answer[1:])):
        warnings.append("the answer has two spaces or underscores in a row")
    odd = sorted({ch for ch in letters if not ("A" <= ch <= "Z")})
    if odd:
        warnings.append(
            "the answer has characters other than A to Z ("
            + "".join(odd)
            + "); the filler letters are capitals, so these stand out"
        )
    return errors, warnings


def picture_problems(images, picture_dirs):
    """(errors, warnings, path) for a puzzle's `questionimages` value."""
    if not isinstance(images, list) or not images:
        return ["questionimages is missing or not a non-empty array"], [], None
    if not all(isinstance(x, str) for x in images):
        return ["questionimages holds a value that is not a string"], [], None
    name = images[0]
    if not name:
        return ["the picture name (questionimages element 0) is empty"], [], None
    if "/" in name or "\\" in name or name.startswith(".") or "\0" in name:
        return [f'the picture name "{name}" is not a plain file name'], [], None
    path = find_picture(name, picture_dirs)
    if path is None:
        tried = ", ".join(name + ext for ext in PICTURE_EXTENSIONS)
        return [f"no picture found (tried {tried})"], [], None
    size = picture_size(path)
    if size is None:
        return [f"{path.name} is not a readable {path.suffix[1:].upper()} file"], [], path
    if size[0] != size[1]:
        w, h = size
        return [], [f"{path.name} is {w} x {h}; the frame shows it stretched to a square"], path
    return [], [], path


def check_catalogue(levels, picture_dirs):
    """Every finding for a loaded catalogue, in catalogue order (duplicates at the second use)."""
    findings = []
    if not isinstance(levels, list):
        return [Finding(0, 0, None, "the root is not an array of levels")]
    if not levels:
        return [Finding(0, 0, None, "the catalogue has no levels")]
    answers, pictures = {}, {}
    for li, level in enumerate(levels, start=1):
        if not isinstance(level, list):
            findings.append(Finding(li, 0, None, "the level is not an array of puzzles"))
            continue
        if not level:
            findings.append(Finding(li, 0, None, "the level has no puzzles"))
            continue
        for pi, puzzle in enumerate(level, start=1):
            findings += _puzzle_findings(li, pi, puzzle, picture_dirs, answers, pictures)
    return findings


def _puzzle_findings(li, pi, puzzle, picture_dirs, answers, pictures):
    if not isinstance(puzzle, dict):
        return [Finding(li, pi, None, "the puzzle is not a dictionary")]
    found = []
    answer = puzzle.get("answer")
    if not isinstance(answer, str):
        found.append(Finding(li, pi, None, "answer is missing or not a string"))
        answer = None
    else:
        errors, warnings = answer_problems(answer)
        found += [Finding(li, pi, answer, e) for e in errors]
        found += [Finding(li, pi, answer, w, warning=True) for w in warnings]
        key = letters_of(answer).upper()
        if key and key in answers:
            first = answers[key]
            found.append(
                Finding(li, pi, answer, f"the answer repeats level {first[0]}, puzzle {first[1]}")
            )
        elif key:
            answers[key] = (li, pi)
    errors, warnings, path = picture_problems(puzzle.get("questionimages"), picture_dirs)
    found += [Finding(li, pi, answer, e) for e in errors]
    found += [Finding(li, pi, answer, w, warning=True) for w in warnings]
    if path is not None:
        if path.stem in pictures:
            first = pictures[path.stem]
            found.append(
                Finding(
                    li, pi, answer,
                    f'the picture "{path.stem}" is also used by level {first[0]}, '
                    f"puzzle {first[1]}",
                    warning=True,
                )
            )
        else:
            pictures[path.stem] = (li, pi)
    return found


def errors_only(findings):
    return [f for f in findings if not f.warning]
