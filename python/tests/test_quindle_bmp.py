from __future__ import annotations

import array
import errno
import io
import json
import mmap
import os
import pickle
import struct
import subprocess
import sys
import threading
import warnings
from pathlib import Path
from typing import Callable, List

import pytest

import quindle_bmp
from conftest import SUITE, run_tool, suite_files

RGB24 = SUITE / "g" / "rgb24.bmp"  # 127 x 64, rows of 384 bytes




@pytest.mark.filterwarnings("ignore::quindle_bmp.QuindleBmpWarning")
@pytest.mark.parametrize("source", suite_files(), ids=lambda p: f"{p.parent.name}/{p.name}")
def test_brighten_gives_the_tools_bytes_from_every_kind_of_source(
    tool: Path, tmp_path: Path, source: Path
) -> None:
    expected = tmp_path / "tool.bmp"
    done = run_tool(tool, "brightness", str(source), "-o", str(expected),
                    "--red", "130", "--blue", "60")
    data = source.read_bytes()
    calls: List[Callable[[], bytes]] = [
        lambda: quindle_bmp.brighten(source, red=130, blue=60) or b"",
        lambda: quindle_bmp.brighten(str(source), red=130, blue=60) or b"",
        lambda: quindle_bmp.brighten(data, red=130, blue=60) or b"",
        lambda: quindle_bmp.brighten(bytearray(data), red=130, blue=60) or b"",
        lambda: quindle_bmp.brighten(io.BytesIO(data), red=130, blue=60) or b"",
    ]
    if done.returncode != 0:
        reason = done.stderr.decode().split(": ", 2)[-1].strip()
        for call in calls:
            with pytest.raises(quindle_bmp.QuindleBmpError) as raised:
                call()
            assert raised.value.message.split(";")[0] in reason
        return
    wanted = expected.read_bytes()
    for call in calls:
        assert call() == wanted
    target = tmp_path / "python.bmp"
    assert quindle_bmp.brighten(source, target, red=130, blue=60) is None
    assert target.read_bytes() == wanted
    sink = io.BytesIO()
    with open(source, "rb") as stream:
        quindle_bmp.brighten(stream, sink, red=130, blue=60)
    assert sink.getvalue() == wanted


@pytest.mark.parametrize(
    "option, keyword",
    [("--percent", "percent"), ("--width", "width"), ("--height", "height"), ("--fit", "fit")],
)
@pytest.mark.parametrize("name", ["g/pal8.bmp", "g/rgb16-565.bmp", "g/rgb24.bmp", "g/pal1.bmp"])
def test_scale_gives_the_tools_bytes(
    tool: Path, tmp_path: Path, name: str, option: str, keyword: str
) -> None:
    source = SUITE / name
    expected = tmp_path / "tool.bmp"
    assert run_tool(tool, "scale", str(source), "-o", str(expected), option, "37").returncode == 0
    assert quindle_bmp.scale(source, **{keyword: 37}) == expected.read_bytes()
    target = tmp_path / "python.bmp"
    quindle_bmp.scale(source.read_bytes(), target, **{keyword: 37})
    assert target.read_bytes() == expected.read_bytes()


@pytest.mark.parametrize(
    "name",
    ["g/rgb16-565.bmp", "g/pal8v5.bmp", "g/pal8topdown.bmp", "q/pal8os2v2.bmp", "g/pal8os2.bmp",
     "b/badbitcount.bmp"],
)
def test_info_says_what_the_tool_says(tool: Path, name: str) -> None:
    source = SUITE / name
    printed = json.loads(run_tool(tool, "info", "--json", str(source)).stdout)[0]
    report = quindle_bmp.info(source)
    assert json.loads(report.json) == printed
    assert report.loads == printed["loads"]
    assert report.reason == (printed["reason"] or "")
    assert report.depth == printed["depth"]
    assert (report.width, report.height) == (printed["width"], printed["height"])
    assert report.to_dict()["kind"] == printed["headerKind"]
    # From memory and from a file object, the report is the same but for the name.
    for other in (source.read_bytes(), io.BytesIO(source.read_bytes())):
        again = quindle_bmp.info(other)
        assert again.loads == report.loads and again.masks == report.masks
        assert again.size == report.size


def test_info_reports_masks_and_resolution() -> None:
    report = quindle_bmp.info(SUITE / "g" / "rgb16-565.bmp")
    assert report.masks == quindle_bmp.ChannelMasks(0xF800, 0x07E0, 0x001F, None)
    assert report.compression_name == "bit fields"
    assert report.size == (127, 64)
    assert report.resolution == (2835, 2835)


def test_refusals_raise_their_own_classes(tmp_path: Path) -> None:
    png = b"\x89PNG\r\n\x1a\n" + bytes(40)
    cases = [
        (png, quindle_bmp.NotBmpError, "this is a PNG file, not a BMP"),
        (b"", quindle_bmp.NotBmpError, "an empty file, not a BMP"),
        ((SUITE / "q" / "rgb24rle24.bmp").read_bytes(), quindle_bmp.UnsupportedBmpError, "RLE24"),
    ]
    for data, error, words in cases:
        for call in (
            lambda: quindle_bmp.brighten(data),
            lambda: quindle_bmp.scale(data, percent=50),
        ):
            with pytest.raises(error, match=words) as raised:
                call()
            assert isinstance(raised.value, quindle_bmp.QuindleBmpError)
            # As Pillow's UnidentifiedImageError, a refusal is an OSError.
            assert isinstance(raised.value, OSError)
    # Brightened row by row, cut short; too many pixels to decode for scaling.
    big = (SUITE / "b" / "reallybig.bmp").read_bytes()
    with pytest.raises(quindle_bmp.TooLargeError, match="exceeds the limit"):
        quindle_bmp.scale(big, percent=50)
    path = tmp_path / "photo.png"
    path.write_bytes(png)
    with pytest.raises(quindle_bmp.NotBmpError) as raised:
        quindle_bmp.brighten(path)
    assert raised.value.filename == str(path)
    assert str(raised.value).startswith(f"{path}: this is a PNG file")
    with pytest.raises(quindle_bmp.TooLargeError, match="268435456"):
        quindle_bmp.scale(RGB24, percent=100000)


def test_system_errors_are_os_errors_with_errno_and_filename(tmp_path: Path) -> None:
    missing = tmp_path / "missing.bmp"
    for call in (lambda: quindle_bmp.brighten(missing), lambda: quindle_bmp.info(missing)):
        with pytest.raises(quindle_bmp.BmpReadError) as raised:
            call()
        assert isinstance(raised.value, FileNotFoundError)
        assert isinstance(raised.value, quindle_bmp.QuindleBmpError)
        assert raised.value.errno == errno.ENOENT
        assert raised.value.filename == str(missing)
    with pytest.raises(quindle_bmp.BmpReadError, match="a folder, not a file") as raised:
        quindle_bmp.brighten(tmp_path)
    assert raised.value.errno == errno.EISDIR

    target = tmp_path / "no folder" / "out.bmp"
    with pytest.raises(quindle_bmp.BmpWriteError) as raised:
        quindle_bmp.brighten(RGB24, target)
    assert raised.value.errno == errno.ENOENT
    assert raised.value.filename == str(target)
    assert not target.parent.exists()


class FailingStream(io.RawIOBase):
    """Reads or writes a few bytes, then fails as a disk would."""

    def __init__(self, data: bytes = b"") -> None:
        self.data = data
        self.position = 0

    def readable(self) -> bool:
        return True

    def writable(self) -> bool:
        return True

    def readinto(self, buffer: memoryview) -> int:
        if self.position >= 100:
            raise OSError(errno.EIO, "the disk is gone")
        count = min(len(buffer), 10)
        buffer[:count] = self.data[self.position : self.position + count]
        self.position += count
        return count

    def write(self, data: bytes) -> int:
        raise OSError(errno.ENOSPC, "No space left on device")


def test_a_file_objects_own_exception_comes_through(tmp_path: Path) -> None:
    target = tmp_path / "out.bmp"
    with pytest.raises(OSError, match="the disk is gone"):
        quindle_bmp.brighten(FailingStream(RGB24.read_bytes()), target)
    assert not target.exists()
    with pytest.raises(OSError, match="No space left"):
        quindle_bmp.brighten(RGB24, FailingStream())
    with pytest.raises(ZeroDivisionError):

        class Broken(io.RawIOBase):
            def readinto(self, buffer: memoryview) -> int:
                raise ZeroDivisionError

        quindle_bmp.info(Broken())


def test_a_file_cut_short_warns_and_loads(tmp_path: Path) -> None:
    cut = RGB24.read_bytes()[: 54 + 384 * 20 + 100]
    with pytest.warns(quindle_bmp.QuindleBmpWarning, match="cut short: 20 of 64 rows"):
        result = quindle_bmp.brighten(cut)
    assert result is not None and len(result) == 54 + 384 * 64
    path = tmp_path / "cut.bmp"
    path.write_bytes(cut)
    with pytest.warns(quindle_bmp.QuindleBmpWarning, match=f"{path}: cut short"):
        quindle_bmp.scale(path, fit=8)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        quindle_bmp.brighten(RGB24)


def test_arguments_are_checked_as_python_checks_them() -> None:
    with pytest.raises(TypeError):
        quindle_bmp.brighten(12345)  # type: ignore[arg-type]
    with pytest.raises(TypeError):
        quindle_bmp.brighten(RGB24, 12345)  # type: ignore[arg-type]
    with pytest.raises(TypeError):
        quindle_bmp.brighten(RGB24, red=1.5)  # type: ignore[arg-type]
    with pytest.raises(ValueError):
        quindle_bmp.brighten(RGB24, red=2**31)
    with pytest.raises(TypeError):
        quindle_bmp.brighten(RGB24, None, 120)  # type: ignore[misc]
    with pytest.raises(TypeError):
        quindle_bmp.scale(RGB24)
    with pytest.raises(TypeError):
        quindle_bmp.scale(RGB24, width=10, height=10)
    with pytest.raises(ValueError):
        quindle_bmp.scale(RGB24, percent=0)
    # Extreme percentages are the tool's: clamped, never an error.
    assert quindle_bmp.brighten(RGB24, red=-(2**31), green=2**31 - 1)


def test_every_bytes_like_object_is_a_source(tmp_path: Path) -> None:
    data = RGB24.read_bytes()
    wanted = quindle_bmp.brighten(data, green=10)
    path = tmp_path / "in.bmp"
    path.write_bytes(data)
    with open(path, "rb") as file, mmap.mmap(file.fileno(), 0, access=mmap.ACCESS_READ) as mapped:
        sources = [
            memoryview(data),
            memoryview(bytearray(data))[0:],
            array.array("B", data),
            mapped,
        ]
        for source in sources:
            assert quindle_bmp.brighten(source, green=10) == wanted, type(source)
            assert quindle_bmp.info(source).size == (127, 64)


def test_names_follow_pythons_rules(tmp_path: Path) -> None:
    source = tmp_path / "in.bmp"
    source.write_bytes(RGB24.read_bytes())
    wanted = quindle_bmp.brighten(source, red=50)
    # A NUL would cut the name short: refused, as open() refuses it.
    for call in (
        lambda: quindle_bmp.brighten(str(source) + "\0.txt"),
        lambda: quindle_bmp.brighten(source, str(tmp_path / "out.bmp\0.txt")),
        lambda: quindle_bmp.brighten(source, os.fsencode(tmp_path / "out.bmp") + b"\0x"),
        lambda: quindle_bmp.scale(source, str(tmp_path / "s.bmp\0"), percent=50),
        lambda: quindle_bmp.info(str(source) + "\0"),
    ):
        with pytest.raises(ValueError, match="null byte"):
            call()
    assert sorted(p.name for p in tmp_path.iterdir()) == ["in.bmp"]

    class BytesPath:
        def __init__(self, name: str) -> None:
            self.name = os.fsencode(tmp_path / name)

        def __fspath__(self) -> bytes:
            return self.name

    quindle_bmp.brighten(source, os.fsencode(tmp_path / "by-bytes.bmp"), red=50)
    quindle_bmp.brighten(source, BytesPath("by-pathlike.bmp"), red=50)
    quindle_bmp.brighten(BytesPath("in.bmp"), tmp_path / "again.bmp", red=50)
    for name in ("by-bytes.bmp", "by-pathlike.bmp", "again.bmp"):
        assert (tmp_path / name).read_bytes() == wanted, name


def test_text_files_are_refused_as_text(tmp_path: Path) -> None:
    path = tmp_path / "in.bmp"
    path.write_bytes(RGB24.read_bytes())
    with open(path, "r", encoding="latin-1") as text:
        for call in (
            lambda: quindle_bmp.brighten(text),
            lambda: quindle_bmp.info(text),
            lambda: quindle_bmp.brighten(io.StringIO("BM")),
            lambda: quindle_bmp.brighten(path, io.StringIO()),
        ):
            with pytest.raises(TypeError, match="binary"):
                call()

    class ReadsText:
        def read(self, size: int) -> str:
            return "BM"

    with pytest.raises(TypeError, match="binary mode"):
        quindle_bmp.info(ReadsText())


def test_a_writer_that_returns_none_took_everything() -> None:
    class Collects:
        def __init__(self) -> None:
            self.pieces: List[bytes] = []

        def write(self, data: bytes) -> None:
            self.pieces.append(bytes(data))

    big = (SUITE / "g" / "rgb32.bmp").read_bytes()
    target = Collects()
    quindle_bmp.brighten(big, target, blue=70)
    assert b"".join(target.pieces) == quindle_bmp.brighten(big, blue=70)


def test_errors_travel_between_processes_whole() -> None:
    for error in (
        quindle_bmp.NotBmpError("this is a PNG file", "a.png"),
        quindle_bmp.BmpFileNotFoundError(errno.ENOENT, "cannot open", "a.bmp"),
        quindle_bmp.BmpWriteError(errno.ENOSPC, "cannot write", "b.bmp"),
    ):
        copy = pickle.loads(pickle.dumps(error))
        assert type(copy) is type(error) and str(copy) == str(error)


def test_a_library_named_but_missing_is_an_import_error(tmp_path: Path) -> None:
    bogus = str(tmp_path / "nowhere.so")
    done = subprocess.run(
        [sys.executable, "-c", "import quindle_bmp"],
        env={**os.environ, "QUINDLE_BMP_LIBRARY": bogus},
        capture_output=True, text=True, check=False,
    )
    assert done.returncode != 0
    assert "ImportError" in done.stderr and bogus in done.stderr


def declaring(width: int, height: int) -> bytes:
    """A 54-byte 24-bit file declaring a size, with no pixels."""
    return struct.pack("<2sIHHI", b"BM", 54, 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, 24, 0, 0, 0, 0, 0, 0
    )


def test_the_output_limit_refuses_bombs_as_pillow_does(tmp_path: Path) -> None:
    bomb = declaring(16384, 16384)
    path = tmp_path / "bomb.bmp"
    path.write_bytes(bomb)
    target = tmp_path / "out.bmp"
    for call in (
        lambda: quindle_bmp.brighten(bomb),
        lambda: quindle_bmp.brighten(path, target),
        lambda: quindle_bmp.brighten(io.BytesIO(bomb), io.BytesIO()),
        lambda: quindle_bmp.scale(bomb, percent=1),
        # Balance writes what brighten writes, under the same limit.
        lambda: quindle_bmp.balance(path, target),
        lambda: quindle_bmp.balance(io.BytesIO(bomb), io.BytesIO(), neutral_colour="808080"),
    ):
        with pytest.raises(quindle_bmp.TooLargeError, match="16384 x 16384 pixels at 24 bits"):
            call()
    assert not target.exists()

    # 6 MB from 54 bytes passes the default, not a lower limit, and any limit
    # once lifted, by argument or for the whole package.
    small = declaring(2000, 1000)
    with pytest.warns(quindle_bmp.QuindleBmpWarning):
        assert len(quindle_bmp.brighten(small) or b"") == 6000054
    with pytest.raises(quindle_bmp.TooLargeError, match="max_output_bytes"):
        quindle_bmp.brighten(small, max_output_bytes=1 << 20)
    with pytest.raises(quindle_bmp.TooLargeError, match="max_output_bytes"):
        quindle_bmp.balance(small, io.BytesIO(), neutral_colour="808080", max_output_bytes=1 << 20)
    saved = quindle_bmp.MAX_OUTPUT_BYTES
    try:
        quindle_bmp.MAX_OUTPUT_BYTES = 1 << 20
        with pytest.raises(quindle_bmp.TooLargeError):
            quindle_bmp.brighten(small)
        with pytest.warns(quindle_bmp.QuindleBmpWarning):
            quindle_bmp.brighten(small, max_output_bytes=None)
        quindle_bmp.MAX_OUTPUT_BYTES = None
        with pytest.warns(quindle_bmp.QuindleBmpWarning):
            quindle_bmp.brighten(small)
    finally:
        quindle_bmp.MAX_OUTPUT_BYTES = saved
    # What a file really holds, or keeps in its own form, is never refused.
    for name in ("g/rgb24.bmp", "g/pal8rle.bmp"):
        data = (SUITE / name).read_bytes()
        assert len(quindle_bmp.brighten(data, max_output_bytes=0) or b"") == len(data)
    with pytest.raises(ValueError):
        quindle_bmp.brighten(small, max_output_bytes=-1)
    with pytest.raises(TypeError):
        quindle_bmp.brighten(small, max_output_bytes=1.5)  # type: ignore[arg-type]
    with pytest.raises(ValueError):
        quindle_bmp.balance(small, max_output_bytes=-1)


def test_the_gil_is_released_during_a_call(tmp_path: Path) -> None:
    # The call blocks inside the library opening a FIFO until this thread
    # writes into it, which it can only do while the call holds no GIL.
    fifo = tmp_path / "fifo.bmp"
    os.mkfifo(fifo)
    results: List[bytes] = []
    worker = threading.Thread(
        target=lambda: results.append(quindle_bmp.brighten(fifo, red=50) or b"")
    )
    worker.start()
    with open(fifo, "wb") as stream:
        stream.write(RGB24.read_bytes())
    worker.join(timeout=30)
    assert not worker.is_alive()
    assert results == [quindle_bmp.brighten(RGB24, red=50)]


@pytest.mark.filterwarnings("ignore::quindle_bmp.QuindleBmpWarning")
def test_two_threads_at_once_give_the_bytes_of_one() -> None:
    files = [p for p in suite_files() if quindle_bmp.info(p).loads]
    alone = [quindle_bmp.brighten(p, red=140, blue=70) for p in files]
    together: List[List[bytes]] = [[], []]

    def work(slot: int) -> None:
        for _ in range(3):
            together[slot] = [
                quindle_bmp.brighten(p.read_bytes(), red=140, blue=70) or b"" for p in files
            ]

    threads = [threading.Thread(target=work, args=(slot,)) for slot in (0, 1)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    assert together == [alone, alone]


def test_version_and_types_are_published() -> None:
    assert quindle_bmp.__version__ == quindle_bmp.library_version()
    package = Path(quindle_bmp.__file__).parent
    assert (package / "py.typed").exists()


def test_large_results_as_bytes_are_the_tools_also_when_longer_than_the_source(
    tool: Path, tmp_path: Path
) -> None:
    # Over a MiB, a result returned as bytes is written in place at its
    # source's size; a file cut short comes out longer and is made again.
    large = tmp_path / "large.bmp"
    large.write_bytes(quindle_bmp.scale(RGB24, width=1000) or b"")
    cut = tmp_path / "cut.bmp"
    cut.write_bytes(large.read_bytes()[: 1 << 20])
    for source in (large, cut):
        expected = tmp_path / ("tool-" + source.name)
        run_tool(tool, "brightness", str(source), "-o", str(expected), "--red", "70")
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            results = [quindle_bmp.brighten(source, red=70),
                       quindle_bmp.brighten(source.read_bytes(), red=70),
                       quindle_bmp.brighten(bytearray(source.read_bytes()), red=70)]
        assert results == [expected.read_bytes()] * 3
        assert len(caught) == (3 if source == cut else 0)
        assert all(w.filename == __file__ for w in caught)


def test_writers_racing_for_one_target_leave_one_whole_file(tmp_path: Path) -> None:
    # Long enough a write for eight threads to overlap.
    data = quindle_bmp.scale(RGB24, percent=2000) or b""
    sources = {}
    for red in range(60, 140, 10):
        sources[red] = tmp_path / f"in-{red}.bmp"
        sources[red].write_bytes(data)
    outputs = {red: quindle_bmp.brighten(data, red=red) for red in sources}
    target = tmp_path / "out" / "shared.bmp"
    target.parent.mkdir()
    for existing in (False, True, True):
        target.unlink(missing_ok=True)
        if existing:
            target.write_bytes(b"old")
        start = threading.Barrier(len(sources))
        failures: List[BaseException] = []

        def write(red: int) -> None:
            start.wait()
            try:
                quindle_bmp.brighten(sources[red], target, red=red)
            except BaseException as error:
                failures.append(error)

        # Caught here, not in each thread: catch_warnings is not thread-safe.
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            threads = [threading.Thread(target=write, args=(red,)) for red in sources]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
        assert failures == []
        lost = {str(w.message).split(":")[0] for w in caught if "another writer" in str(w.message)}
        won = [red for red in sources if str(sources[red]) not in lost]
        assert won, "some writer's bytes are in place"
        assert target.read_bytes() in [outputs[red] for red in won]
        assert [p.name for p in target.parent.iterdir()] == ["shared.bmp"]
