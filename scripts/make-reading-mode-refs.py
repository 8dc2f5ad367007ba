#!/usr/bin/python3
"""Makes the independent decodes the reading-mode tests compare against.

For every BMP Suite file that only the reading mode reads, writes
tests/data/bmpsuite/ref/NAME.rgba (RGBA, top row first) decoded by Pillow, or
by ImageMagick where Pillow cannot, and the manifest reading-mode.tsv. Run
once by hand (needs Debian's python3-pil and imagemagick); the tests need
neither.
"""
import io
import pathlib
import subprocess
import sys
import tempfile

from PIL import Image, ImageFile

ImageFile.LOAD_TRUNCATED_IMAGES = True  # the cut-short files decode as far as they go

READ = """g/pal4rle g/pal8rle g/pal8os2 g/pal8topdown g/rgb32bf g/rgb32bfdef
q/pal2 q/pal2color q/pal4rlecut q/pal4rletrns q/pal8os2-hs q/pal8os2-sz q/pal8os2sp
q/pal8rlecut q/pal8rletrns q/rgb32-111110 q/rgb32-7187 q/rgb32-xbgr q/rgb32h52 q/rgba32-1
q/rgba32-1010102 q/rgba32-2 q/rgba32-61754 q/rgba32-81284 q/rgba32abf q/rgba32h56""".split()
REFUSED = {
    "q/pal1huffmsb": "Huffman",
    "q/rgb24jpeg": "Jpeg",
    "q/rgb24png": "Png",
    "q/rgb24rle24": "Rle24",
    "q/rgba64": "SixtyFourBit",
}


def two_bit(data: bytes) -> bytes:
    """Neither Pillow nor ImageMagick 6 reads 2-bit files: a plain unpacking."""
    offset = int.from_bytes(data[10:14], "little")
    header = int.from_bytes(data[14:18], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    used = int.from_bytes(data[46:50], "little") or 4
    palette = [data[14 + header + 4 * i:14 + header + 4 * i + 4] for i in range(used)]
    stride = (width * 2 + 31) // 32 * 4
    rows = []
    for stored in range(abs(height)):
        row = data[offset + stored * stride:offset + (stored + 1) * stride]
        pixels = bytearray()
        for x in range(width):
            index = (row[x // 4] >> (6 - 2 * (x % 4))) & 3
            blue, green, red = palette[index][:3]
            pixels += bytes([red, green, blue, 255])
        rows.append(bytes(pixels))
    if height > 0:
        rows.reverse()
    return b"".join(rows)


def run_length(data: bytes) -> bytes:
    """Expands RLE8 and RLE4 as browsers do: runs clipped at the row's end,
    pixels never stored given palette entry 0. Pillow 9.4 reads an odd RLE4
    absolute run one pixel short and lets absolute runs spill into the next
    row; ImageMagick 6 stops at a cut-short stream. Cross-checked against
    both on the files they read alike."""
    offset = int.from_bytes(data[10:14], "little")
    header = int.from_bytes(data[14:18], "little")
    width = int.from_bytes(data[18:22], "little", signed=True)
    height = int.from_bytes(data[22:26], "little", signed=True)
    four = int.from_bytes(data[30:34], "little") == 2
    used = int.from_bytes(data[46:50], "little") or (16 if four else 256)
    palette = [data[14 + header + 4 * i:14 + header + 4 * i + 4] for i in range(used)]
    indices = [[0] * width for _ in range(abs(height))]
    x = row = 0
    at = offset

    def put(index: int) -> None:
        nonlocal x
        if x < width and row < abs(height):
            indices[row][x] = index
        x += 1

    while at + 2 <= len(data):
        count, value = data[at], data[at + 1]
        at += 2
        if count:
            for i in range(count):
                put((value >> 4 if i % 2 == 0 else value & 15) if four else value)
        elif value == 0:
            row, x = row + 1, 0
        elif value == 1:
            break
        elif value == 2:
            if at + 2 > len(data):
                break
            x, row = x + data[at], row + data[at + 1]
            at += 2
        else:
            size = (value + 1) // 2 if four else value
            run = data[at:at + size]
            if len(run) < size:
                break
            at += size + size % 2
            for i in range(value):
                put((run[i // 2] >> 4 if i % 2 == 0 else run[i // 2] & 15) if four else run[i])
    rows = []
    for stored in indices:
        pixels = bytearray()
        for index in stored:
            blue, green, red = palette[index][:3] if index < len(palette) else (0, 0, 0)
            pixels += bytes([red, green, blue, 255])
        rows.append(bytes(pixels))
    if height > 0:
        rows.reverse()
    return b"".join(rows)


def main() -> None:
    suite = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path("tests/data/bmpsuite")
    rows = ["path\tverdict\tref\tref_source"]
    for name in READ:
        source = suite / f"{name}.bmp"
        ref = f"ref/{name.split('/')[1]}.rgba"
        compression = int.from_bytes(source.read_bytes()[30:34], "little")
        if compression in (1, 2) and int.from_bytes(source.read_bytes()[14:18], "little") == 40:
            expanded = run_length(source.read_bytes())
            (suite / ref).write_bytes(expanded)
            magick = subprocess.run(["convert", str(source), "-depth", "8", "rgba:-"],
                                    capture_output=True, check=False)
            agrees = magick.returncode == 0 and magick.stdout == expanded
            if magick.returncode == 0 and not agrees:
                sys.exit(f"{name}: the expansion differs from ImageMagick's")
            rows.append(f"{name}.bmp\tread\t{ref}\tunpacked" + ("(=imagemagick)" if agrees else ""))
            continue
        if int.from_bytes(source.read_bytes()[28:30], "little") == 2:
            (suite / ref).write_bytes(two_bit(source.read_bytes()))
            rows.append(f"{name}.bmp\tread\t{ref}\tunpacked")
            continue
        data = source.read_bytes()
        note = ""
        if int.from_bytes(data[30:34], "little") == 6:
            # Neither reads alpha bit fields; with compression 3 the same masks
            # give the same colours.
            data = data[:30] + (3).to_bytes(4, "little") + data[34:]
            note = "(in-memory copy, compression 6->3)"
        try:
            image = Image.open(io.BytesIO(data))
            image.load()
            (suite / ref).write_bytes(image.convert("RGBA").tobytes())
            decoder = "pillow" + note
        except Exception:  # Pillow refuses the layout: ImageMagick decodes it
            ref = f"ref/{name.split('/')[1]}.im.rgba"
            with tempfile.NamedTemporaryFile(suffix=".bmp") as copy:
                copy.write(data)
                copy.flush()
                subprocess.run(["convert", copy.name, "-depth", "8", f"rgba:{suite / ref}"], check=True)
            decoder = "imagemagick" + note
        rows.append(f"{name}.bmp\tread\t{ref}\t{decoder}")
    for name, status in REFUSED.items():
        rows.append(f"{name}.bmp\t{status}\t-\t-")
    (suite / "reading-mode.tsv").write_text("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
