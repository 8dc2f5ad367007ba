"""Signals against calls: Ctrl-C, kills, and handlers that interrupt system calls."""

from __future__ import annotations

import io
import os
import random
import signal
import struct
import subprocess
import sys
import threading
import time
from pathlib import Path
from typing import Any, Callable, Iterator, List, Optional

import pytest

import quindle_bmp

CALLS = 200


def photo(width: int = 700, height: int = 500, seed: int = 1) -> bytes:
    """A 24-bit file of about 1 MiB, large enough for the result to be
    written straight into a bytes object."""
    rng = random.Random(seed)
    stride = (width * 3 + 3) // 4 * 4
    pixels = rng.randbytes(stride * height)
    return (
        struct.pack("<2sIHHI", b"BM", 54 + len(pixels), 0, 0, 54)
        + struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
        + pixels
    )


def temporaries(folder: Path) -> List[str]:
    return sorted(p.name for p in folder.iterdir() if p.name.startswith("."))


def interrupted_at(call: Callable[[], Any], delay: float) -> Optional[Any]:
    """Runs `call` while SIGINT arrives after `delay`: what it returned, or
    None when KeyboardInterrupt cut it short. The signal always lands in here."""
    timer = threading.Timer(delay, os.kill, (os.getpid(), signal.SIGINT))
    got = None
    try:
        timer.start()
        got = call()
        timer.join()
        # The handler runs at the next check for pending signals.
        for _ in range(1000):
            time.sleep(0)
        raise AssertionError("SIGINT was sent but never raised")
    except KeyboardInterrupt:
        timer.join()
        return got


@pytest.fixture
def python_ctrl_c() -> Iterator[None]:
    """Ctrl-C as Python makes it: a process that starts with SIGINT ignored
    (a background job of a shell without job control, nohup) keeps it
    ignored, and no KeyboardInterrupt could ever come."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    try:
        yield
    finally:
        signal.signal(signal.SIGINT, previous)


def median_duration(call: Callable[[], Any]) -> float:
    times = []
    for _ in range(5):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return sorted(times)[2]


@pytest.mark.parametrize("kind", ["path", "bytes", "file object"])
@pytest.mark.parametrize("operation", ["brighten", "scale", "info"])
def test_ctrl_c_gives_the_right_result_or_keyboard_interrupt(
    tmp_path: Path, kind: str, operation: str, python_ctrl_c: None
) -> None:
    data = photo()
    source = tmp_path / "in.bmp"
    source.write_bytes(data)
    target = tmp_path / "out.bmp"
    run = {
        "brighten": lambda s, t: quindle_bmp.brighten(s, t, red=130, blue=70),
        "scale": lambda s, t: quindle_bmp.scale(s, t, percent=60),
        "info": lambda s, t: quindle_bmp.info(s).json,
    }[operation]

    def call() -> Any:
        if kind == "path":
            target.unlink(missing_ok=True)
            return run(source, None if operation == "info" else target)
        if kind == "bytes":
            return run(data, None)
        sink = io.BytesIO()
        got = run(io.BytesIO(data), None if operation == "info" else sink)
        return got if operation == "info" else sink.getvalue()

    def result() -> Any:
        if kind == "path" and operation != "info":
            return target.read_bytes() if target.exists() else None
        return None

    expected = call()
    if kind == "path" and operation != "info":
        expected = target.read_bytes()
    span = 1.5 * median_duration(call)
    rng = random.Random(f"{kind} {operation}")
    finished = 0
    for _ in range(CALLS):
        got = interrupted_at(call, rng.uniform(0, span))
        if kind == "path" and operation != "info":
            # The target is whole or absent, never torn, and nothing is left.
            written = result()
            assert written in (None, expected)
            assert temporaries(tmp_path) == []
            finished += written is not None
        elif got is not None:
            assert got == expected
            finished += 1
    # Both fates were met: calls cut short and calls that ended first. A path
    # read by info makes no callback, so the signal is taken only before or
    # after its one short call, and on a loaded machine every timer may land
    # on the same side: there only the results are held to.
    if not (kind == "path" and operation == "info"):
        assert 0 < finished < CALLS


@pytest.mark.parametrize(
    "signal_number, replacing",
    [(signal.SIGKILL, False), (signal.SIGKILL, True), (signal.SIGTERM, True)],
)
def test_a_killed_call_leaves_no_temporary(
    tmp_path: Path, signal_number: int, replacing: bool
) -> None:
    source = tmp_path / "in.bmp"
    source.write_bytes(photo(1400, 900))
    out = tmp_path / "out"
    out.mkdir()
    # Creates new targets (named by the process, as each child starts again
    # at 0), or replaces existing ones, in a loop, until killed.
    name = "{n % 3}" if replacing else "{os.getpid()}-{n}"
    program = (
        "import quindle_bmp, itertools, os\n"
        "print('ready', flush=True)\n"
        "for n in itertools.count():\n"
        f"    quindle_bmp.brighten({str(source)!r}, {str(out)!r} + f'/{name}.bmp',"
        " red=50 + 50 * (n % 2))\n"
    )
    rng = random.Random(f"{signal_number} {replacing}")
    expected = [quindle_bmp.brighten(source, red=red) for red in (50, 100)]
    for _ in range(15):
        child = subprocess.Popen(
            [sys.executable, "-c", program], stdout=subprocess.PIPE, env=dict(os.environ)
        )
        assert child.stdout is not None and child.stdout.readline() == b"ready\n"
        time.sleep(rng.uniform(0, 0.4))
        child.send_signal(signal_number)
        child.wait(timeout=30)
        assert child.returncode == -signal_number
        left = temporaries(out)
        if replacing and left:
            # A rename cannot take an unnamed file: for the instant between
            # linking the finished output under a temporary name and renaming
            # it over the target, it has a name. A kill there leaves that one
            # whole output, never a partial one.
            assert len(left) == 1
            assert (out / left[0]).read_bytes() in expected
            (out / left[0]).unlink()
        else:
            assert left == []
        for target in out.iterdir():
            assert target.read_bytes() in expected, target.name


def test_a_handler_without_restart_interrupts_no_fifo(tmp_path: Path) -> None:
    """Python installs its handlers without SA_RESTART: a signal arriving while
    the library waits on a FIFO interrupts the system call, which must go on."""
    data = photo()
    expected = quindle_bmp.brighten(data, green=50)
    fifo = tmp_path / "fifo"
    os.mkfifo(fifo)
    source = tmp_path / "in.bmp"
    source.write_bytes(data)
    ticks: List[int] = []
    previous = signal.signal(signal.SIGALRM, lambda number, frame: ticks.append(number))

    def slowly(action: Callable[[int], None], flags: int) -> threading.Thread:
        def work() -> None:
            # Signals go to the call, not to this helper.
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGALRM})
            time.sleep(0.05)
            descriptor = os.open(fifo, flags)
            try:
                action(descriptor)
            finally:
                os.close(descriptor)

        thread = threading.Thread(target=work)
        thread.start()
        return thread

    def feed(descriptor: int) -> None:
        for start in range(0, len(data), 65536):
            os.write(descriptor, data[start : start + 65536])
            time.sleep(0.002)

    drained = bytearray()

    def drain(descriptor: int) -> None:
        while piece := os.read(descriptor, 65536):
            drained.extend(piece)
            time.sleep(0.002)

    try:
        signal.setitimer(signal.ITIMER_REAL, 0.001, 0.001)
        writer = slowly(feed, os.O_WRONLY)
        assert quindle_bmp.brighten(fifo, green=50) == expected
        writer.join()
        reader = slowly(drain, os.O_RDONLY)
        quindle_bmp.brighten(source, fifo, green=50)
        reader.join()
        assert bytes(drained) == expected
    finally:
        signal.setitimer(signal.ITIMER_REAL, 0)
        signal.signal(signal.SIGALRM, previous)
    # Signals that arrive while the library runs are handled once it returns,
    # several as one: that any was handled says the timer ran meanwhile.
    assert ticks
