"""The Dask example on a local cluster of two worker processes."""

from __future__ import annotations

import importlib.util
import json
import os
import random
import signal
import struct
import subprocess
import sys
import time
from pathlib import Path
from typing import Any, Callable, List

import quindle_bmp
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


def test_a_worker_killed_mid_batch_leaves_every_file_done(tmp_path: Path) -> None:
    """A real scheduler and two worker processes on 127.0.0.1; one is killed
    while the batch runs, and its tasks run again on the other."""
    rng = random.Random(22)
    scans = tmp_path / "scans"
    scans.mkdir()
    for n in range(240):
        (scans / f"scan{n:03}.bmp").write_bytes(big_bmp(rng))
    address_file = tmp_path / "scheduler.json"
    processes: List[subprocess.Popen] = []
    try:
        processes.append(subprocess.Popen(
            [sys.executable, "-m", "distributed.cli.dask_scheduler", "--host", "127.0.0.1",
             "--port", "0", "--no-dashboard", "--dashboard-address", "127.0.0.1:0",
             "--scheduler-file", str(address_file)],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        ))
        wait_for(address_file.exists)
        for _ in range(2):
            processes.append(subprocess.Popen(
                [sys.executable, "-m", "distributed.cli.dask_worker", "--scheduler-file",
                 str(address_file), "--host", "127.0.0.1", "--nthreads", "1", "--no-nanny",
                 "--no-dashboard"],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            ))
        address = json.loads(address_file.read_text())["address"]
        out = tmp_path / "bright"
        batch = subprocess.Popen(
            [sys.executable, str(ROOT / "examples" / "dask_batch.py"), str(scans),
             "--output-dir", str(out), "--scheduler", address, "--files-per-task", "2",
             "--red", "120"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
        )
        wait_for(lambda: out.exists() and len(list(out.iterdir())) >= 20)
        processes[1].kill()
        stdout, stderr = batch.communicate(timeout=240)
    finally:
        for process in processes:
            process.kill()
            process.wait(timeout=30)
    assert batch.returncode == 0, stderr
    assert "240 of 240 files brightened" in stdout
    assert processes[1].returncode == -signal.SIGKILL
    names = sorted(p.name for p in out.iterdir())
    assert names == sorted(p.name for p in scans.iterdir())
    for name in names:
        assert (out / name).read_bytes() == quindle_bmp.brighten(scans / name, red=120), name


def test_a_worker_without_the_package_reports_each_file(monkeypatch: Any) -> None:
    spec = importlib.util.spec_from_file_location("dask_batch", ROOT / "examples" / "dask_batch.py")
    assert spec is not None and spec.loader is not None
    example = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(example)
    monkeypatch.setitem(sys.modules, "quindle_bmp", None)
    outcomes = example.brighten_files([("a.bmp", "out/a.bmp"), ("b.bmp", "out/b.bmp")], 100, 100, 100)
    assert [source for source, _, _ in outcomes] == ["a.bmp", "b.bmp"]
    for source, error, _ in outcomes:
        assert error.startswith(f"{source}: this worker cannot import quindle_bmp")


def big_bmp(rng: random.Random) -> bytes:
    """A 24-bit file of about 1 MiB: long enough a task for a kill to land
    while the batch runs."""
    width, height = 600, 560
    stride = width * 3
    pixels = rng.randbytes(stride * height)
    return (
        struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        + pixels
    )


def wait_for(condition: Callable[[], bool], seconds: float = 60) -> None:
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("timed out")
        time.sleep(0.01)
