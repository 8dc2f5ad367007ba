"""The Dask example on a local cluster of two worker processes."""

from __future__ import annotations

import os
import random
import struct
import subprocess
import sys
from pathlib import Path

from conftest import ROOT, run_tool


def small_bmp(rng: random.Random, depth: int) -> bytes:
    width, height = rng.randint(1, 40), rng.randint(1, 30)
    palette = bytes(rng.randrange(256) for _ in range(4 * 256)) if depth == 8 else b""
    stride = (width * depth + 31) // 32 * 4
    pixels = bytes(rng.randrange(256) for _ in range(stride * height))
    offset = 54 + len(palette)
    return (
        struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
        + struct.pack("<IiiHHIIiiII", 40, width, height, 1, depth, 0, len(pixels), 2835, 2835, 0, 0)
        + palette
        + pixels
    )


def test_a_batch_on_two_workers_gives_the_tools_bytes(tool: Path, tmp_path: Path) -> None:
    rng = random.Random(20)
    scans = tmp_path / "scans"
    (scans / "more").mkdir(parents=True)
    names = []
    for n in range(300):
        name = f"more/scan{n:03}.bmp" if n % 10 == 0 else f"scan{n:03}.bmp"
        (scans / name).write_bytes(small_bmp(rng, 24 if n % 3 else 8))
        names.append(name)
    (scans / "photo.bmp").write_bytes(b"\x89PNG\r\n\x1a\n" + bytes(60))
    (scans / "notes.txt").write_text("not an image")

    out = tmp_path / "bright"
    done = subprocess.run(
        [sys.executable, str(ROOT / "examples" / "dask_batch.py"), str(scans),
         "--output-dir", str(out), "--workers", "2", "--red", "120", "--blue", "70"],
        capture_output=True, text=True, timeout=300, check=False,
    )
    assert done.returncode == 1, done.stderr
    assert "300 of 301 files brightened" in done.stdout
    assert f"{scans / 'photo.bmp'}: this is a PNG file, not a BMP" in done.stderr

    expected = tmp_path / "tool"
    for folder in ("", "more"):
        inputs = sorted(str(scans / name) for name in names if os.path.dirname(name) == folder)
        result = run_tool(tool, "brightness", "--quiet", "--output-dir", str(expected / folder),
                          "--red", "120", "--blue", "70", *inputs)
        assert result.returncode == 0, result.stderr
    for name in names:
        assert (out / name).read_bytes() == (expected / name).read_bytes(), name
    assert not (out / "notes.txt").exists() and not (out / "photo.bmp").exists()


def test_files_and_urls_keep_their_names(tool: Path, tmp_path: Path) -> None:
    rng = random.Random(21)
    first, second = tmp_path / "first.bmp", tmp_path / "second.bmp"
    first.write_bytes(small_bmp(rng, 24))
    second.write_bytes(small_bmp(rng, 8))
    out = tmp_path / "bright"
    done = subprocess.run(
        [sys.executable, str(ROOT / "examples" / "dask_batch.py"), str(first), second.as_uri(),
         "--output-dir", str(out), "--workers", "2", "--green", "40"],
        capture_output=True, text=True, timeout=300, check=False,
    )
    assert done.returncode == 0, done.stderr
    assert "2 of 2 files brightened" in done.stdout
    for source in (first, second):
        expected = tmp_path / ("tool-" + source.name)
        run_tool(tool, "brightness", str(source), "-o", str(expected), "--green", "40")
        assert (out / source.name).read_bytes() == expected.read_bytes()
