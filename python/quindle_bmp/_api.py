"""brighten, scale and info over the C interface."""

from __future__ import annotations

import _thread
import ctypes
import errno as errno_codes
import io
import mmap
import os
import sys
import threading
import warnings
from typing import IO, Any, Callable, List, Optional, Tuple, Union

from . import _library as L
from ._errors import (
    BmpFileNotFoundError,
    BmpReadError,
    BmpWriteError,
    Filename,
    NotBmpError,
    QuindleBmpError,
    QuindleBmpWarning,
    TooLargeError,
    UnsupportedBmpError,
)
from ._info import BmpInfo, ChannelMasks
from ._statistics import BmpStatistics, Percentages

StrPath = Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]
# Any object with the buffer protocol (bytes, bytearray, memoryview, array,
# mmap) holds a file's bytes; a path given as bytes is a target only.
Source = Union[StrPath, bytes, bytearray, memoryview, IO[bytes], Any]
Target = Union[StrPath, bytes, IO[bytes], None]

# The default output limit of every call, as Pillow's MAX_IMAGE_PIXELS: a
# file whose output would exceed both this many bytes and 100 times its own
# length is refused with TooLargeError. None lifts it. Kept here, read by
# name at each call, and published as quindle_bmp.MAX_OUTPUT_BYTES.
_DEFAULT_MAX_OUTPUT_BYTES = 64 << 20
_NO_LIMIT = 2**64 - 1


# A bytes object of a given size, filled before anyone else sees it: the
# sanctioned use of PyBytes_FromStringAndSize(NULL, n). Interpreters without
# the C API go through the library's own memory, with one copy more.
_PYTHON_API = getattr(ctypes, "pythonapi", None)
if _PYTHON_API is not None:
    _PYTHON_API.PyBytes_FromStringAndSize.argtypes = [ctypes.c_void_p, ctypes.c_ssize_t]
    _PYTHON_API.PyBytes_FromStringAndSize.restype = ctypes.py_object
    _PYTHON_API.PyBytes_AsString.argtypes = [ctypes.py_object]
    _PYTHON_API.PyBytes_AsString.restype = ctypes.c_void_p
# Below this the copy costs nothing worth a second path (and the smallest
# bytes objects are shared singletons, never to be written into).
_PRESIZED_LEAST = 1 << 20

# A large result fills fresh pages: in huge pages, where the system offers
# them for the asking, that takes half the time of faulting in 4 KiB pages.
# Only above 32 MiB, which glibc's malloc serves with a mapping of its own,
# unmapped when freed: the hint never outlives the object on the heap.
_MADVISE = None
_HUGE_PAGES_LEAST = (32 << 20) + 1
if sys.platform.startswith("linux") and hasattr(mmap, "MADV_HUGEPAGE"):
    try:
        _MADVISE = ctypes.CDLL(None, use_errno=True).madvise
        _MADVISE.argtypes = [ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int]
        _MADVISE.restype = ctypes.c_int
    except (OSError, AttributeError):
        _MADVISE = None


def _AskForHugePages(address: int, size: int) -> None:
    """A hint only: the pages wholly inside [address, address + size)."""
    if _MADVISE is None or size < _HUGE_PAGES_LEAST:
        return
    page = mmap.PAGESIZE
    start = (address + page - 1) // page * page
    end = (address + size) // page * page
    _MADVISE(start, end - start, mmap.MADV_HUGEPAGE)


class _Presized:
    """A result written straight into a new bytes object of the size it is
    expected to have; a longer result overflows and is made again."""

    def __init__(self, capacity: int) -> None:
        assert _PYTHON_API is not None
        self.buffer = _PYTHON_API.PyBytes_FromStringAndSize(None, capacity)
        self.address = _PYTHON_API.PyBytes_AsString(self.buffer)
        _AskForHugePages(self.address, capacity)
        self.capacity = capacity
        self.position = 0
        self.overflow = False

    def Write(self, _context: Optional[int], data: Optional[int], size: int) -> int:
        # Runs where no signal's exception can strike (see _Call.Invoke);
        # nothing here raises otherwise.
        if self.position + size > self.capacity:
            self.overflow = True
            return errno_codes.ENOBUFS
        ctypes.memmove(self.address + self.position, data or 0, size)
        self.position += size
        return 0

    def Bytes(self) -> bytes:
        if self.position == self.capacity:
            return bytes(self.buffer)
        return bytes(self.buffer[: self.position])


class _Result:
    """A quindle_bmp_result for one call."""

    def __init__(self) -> None:
        self.handle = L.lib.quindle_bmp_result_new()
        if not self.handle:
            raise MemoryError("not enough memory")

    def __enter__(self) -> "_Result":
        return self

    def __exit__(self, *exc: object) -> None:
        L.lib.quindle_bmp_result_free(self.handle)

    def Message(self) -> str:
        return (L.lib.quindle_bmp_result_message(self.handle) or b"").decode("utf-8", "replace")

    def Warnings(self) -> List[str]:
        count = L.lib.quindle_bmp_result_warning_count(self.handle)
        return [
            L.lib.quindle_bmp_result_warning(self.handle, i).decode("utf-8", "replace")
            for i in range(count)
        ]


def _Raise(code: int, result: _Result, source: object, target: object) -> None:
    message = result.Message()
    if code == L.ERROR_NOT_BMP:
        raise NotBmpError(message, Filename(source))
    if code == L.ERROR_UNSUPPORTED:
        raise UnsupportedBmpError(message, Filename(source))
    if code == L.ERROR_TOO_LARGE:
        raise TooLargeError(message, Filename(source))
    if code == L.ERROR_NO_MEMORY:
        raise MemoryError(message)
    if code == L.ERROR_READ:
        number = L.lib.quindle_bmp_result_errno(result.handle)
        kind = BmpFileNotFoundError if number == errno_codes.ENOENT else BmpReadError
        raise kind(number, message, Filename(source))
    if code == L.ERROR_WRITE:
        raise BmpWriteError(
            L.lib.quindle_bmp_result_errno(result.handle), message, Filename(target)
        )
    raise QuindleBmpError(message or L.lib.quindle_bmp_error_text(code).decode())


def _IsPath(value: object) -> bool:
    return isinstance(value, (str, os.PathLike))


def _Name(value: Union[str, bytes, "os.PathLike[Any]"]) -> bytes:
    """A file name as the system takes it; a NUL would cut it short, so it is
    refused as open() refuses it."""
    name = os.fsencode(value)
    if b"\0" in name:
        raise ValueError("embedded null byte")
    return name


def _IsBuffer(value: object) -> bool:
    try:
        memoryview(value)  # type: ignore[arg-type]
    except TypeError:
        return False
    return True


def _RefuseText(stream: object, role: str) -> None:
    if isinstance(stream, io.TextIOBase):
        raise TypeError(f"{role} must be a binary file object, not a text one ({type(stream).__name__})")


def _MaxOutputBytes(value: object) -> int:
    if value is _PACKAGE_DEFAULT:
        value = getattr(sys.modules[__package__], "MAX_OUTPUT_BYTES", _DEFAULT_MAX_OUTPUT_BYTES)
    if value is None:
        return _NO_LIMIT
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"max_output_bytes must be an int or None, not {type(value).__name__}")
    if value < 0:
        raise ValueError("max_output_bytes must not be negative")
    return min(value, _NO_LIMIT)


# The default of max_output_bytes: quindle_bmp.MAX_OUTPUT_BYTES as it is at
# the call.
_PACKAGE_DEFAULT: Any = object()


class _Call:
    """The input and output structures of one call, and the Python objects
    they point to, which must live as long as the call."""

    def __init__(self) -> None:
        self.keep: List[Any] = []
        self.failure: Optional[BaseException] = None
        self.callbacks = False

    def Stop(self, error: BaseException) -> None:
        """Hands an exception to the call: every later callback fails, so the
        job stops, and the call raises it once the library returns."""
        if self.failure is None:
            self.failure = error

    def Invoke(self, function: Callable[[], int]) -> int:
        """Calls the library. A call that runs Python callbacks runs on a
        thread of its own when made on the main thread: a signal's exception
        (KeyboardInterrupt) is raised only on the main thread, at any
        instruction, also on a callback's first, where no try can catch it and
        ctypes would swallow it and return garbage to the library. Here it
        lands in the wait instead and stops the job at its next callback."""
        if not self.callbacks or threading.current_thread() is not threading.main_thread():
            return function()
        codes: List[int] = []
        errors: List[BaseException] = []
        done = _thread.allocate_lock()
        done.acquire()

        def Work() -> None:
            try:
                codes.append(function())
            except BaseException as error:  # handed to the caller's thread
                errors.append(error)
            finally:
                done.release()

        # A bare thread: threading.Thread.start() and join() wait in ways an
        # interruption can cut short while the thread runs on.
        _thread.start_new_thread(Work, ())
        # The library uses this call's buffers until it returns: never leave
        # before the worker is done, however often the wait is interrupted.
        while not codes and not errors:
            try:
                done.acquire()
            except BaseException as error:
                self.Stop(error)
        if errors:
            raise errors[0]
        return codes[0]

    def Input(self, source: Source) -> L.Input:
        spec = L.Input()
        if _IsPath(source):
            spec.kind = L.INPUT_PATH
            spec.path = _Name(source)
            self.keep.append(spec.path)
        elif _IsBuffer(source):
            spec.kind = L.INPUT_MEMORY
            spec.data, spec.size = self._Address(source)
        elif hasattr(source, "readinto") or hasattr(source, "read"):
            _RefuseText(source, "source")
            spec.kind = L.INPUT_CALLBACK
            spec.read = self._Reader(source)
        else:
            raise TypeError(
                "source must be a path, a bytes-like object or a binary file object, not "
                + type(source).__name__
            )
        return spec

    def Output(
        self, target: Target
    ) -> Tuple[L.Output, Optional[Tuple[ctypes.c_void_p, ctypes.c_size_t]]]:
        spec = L.Output()
        if target is None:
            data, size = ctypes.c_void_p(), ctypes.c_size_t()
            spec.kind = L.OUTPUT_MEMORY
            spec.data = ctypes.pointer(data)
            spec.size = ctypes.pointer(size)
            return spec, (data, size)
        if _IsPath(target) or isinstance(target, bytes):
            spec.kind = L.OUTPUT_PATH
            spec.path = _Name(target)
            self.keep.append(spec.path)
        elif hasattr(target, "write"):
            _RefuseText(target, "target")
            spec.kind = L.OUTPUT_CALLBACK
            spec.write = self._Writer(target)
        else:
            raise TypeError(
                "target must be a path, a binary file object or None, not " + type(target).__name__
            )
        return spec, None

    def _Address(self, data: Any) -> Tuple[int, int]:
        if isinstance(data, bytes):
            # The bytes object's own buffer: no copy.
            self.keep.append(data)
            pointer = ctypes.cast(ctypes.c_char_p(data), ctypes.c_void_p).value
            return pointer or 0, len(data)
        view = memoryview(data).cast("B")
        if view.readonly:
            return self._Address(view.tobytes())
        buffer = (ctypes.c_char * view.nbytes).from_buffer(view)
        self.keep.append(buffer)
        return ctypes.addressof(buffer), view.nbytes

    def _Reader(self, stream: Any) -> Any:
        readinto = getattr(stream, "readinto", None)

        def Read(_context: Optional[int], buffer: Optional[int], size: int) -> int:
            try:
                if self.failure is not None:
                    return -errno_codes.EIO
                if readinto is not None:
                    view = (ctypes.c_char * size).from_address(buffer or 0)
                    got = readinto(memoryview(view).cast("B"))
                    return 0 if got is None else int(got)
                piece = stream.read(size)
                if not isinstance(piece, (bytes, bytearray)):
                    raise TypeError(
                        f"read() returned {type(piece).__name__}, not bytes: "
                        "the source must be opened in binary mode"
                    )
                if len(piece) > size:
                    raise ValueError("read() returned more bytes than asked for")
                ctypes.memmove(buffer or 0, bytes(piece), len(piece))
                return len(piece)
            except BaseException as error:  # re-raised once the call returns
                self.Stop(error)
                return -errno_codes.EIO

        callback = L.READ_FN(Read)
        self.keep.append(callback)
        self.callbacks = True
        return callback

    def _Writer(self, stream: Any) -> Any:
        def Write(_context: Optional[int], data: Optional[int], size: int) -> int:
            try:
                if self.failure is not None:
                    return errno_codes.EIO
                piece = ctypes.string_at(data or 0, size)
                written = 0
                while written < size:
                    # A raw stream may take fewer bytes. None is what most
                    # writers that count nothing return: all was taken.
                    count = stream.write(piece[written:] if written else piece)
                    if count is None:
                        break
                    if not count:
                        raise BlockingIOError(errno_codes.EAGAIN, "the target takes no bytes")
                    written += int(count)
                return 0
            except BaseException as error:  # re-raised once the call returns
                self.Stop(error)
                return errno_codes.EIO

        callback = L.WRITE_FN(Write)
        self.keep.append(callback)
        self.callbacks = True
        return callback

    def Run(
        self,
        job: Callable[[L.Input, L.Output, int], int],
        source: Source,
        target: Target,
        max_output_bytes: int,
        expected: Optional[int] = None,
        stacklevel: int = 3,
    ) -> Optional[bytes]:
        """Runs a job; `expected`, the result's likely size, lets a result
        returned as bytes be written in place."""
        spec_in = self.Input(source)
        presized: Optional[_Presized] = None
        memory = None
        if target is None and expected and expected >= _PRESIZED_LEAST and _PYTHON_API:
            presized = _Presized(expected)
            spec_out = L.Output()
            spec_out.kind = L.OUTPUT_CALLBACK
            spec_out.write = L.WRITE_FN(presized.Write)
            self.keep.append(spec_out.write)
            self.callbacks = True
        else:
            spec_out, memory = self.Output(target)
        with _Result() as result:
            L.lib.quindle_bmp_result_set_max_output_bytes(result.handle, max_output_bytes)
            try:
                code = self.Invoke(lambda: job(spec_in, spec_out, result.handle))
                if self.failure is not None:
                    raise self.failure
                if presized is not None and presized.overflow:
                    # Longer than its source: made again in the library's memory.
                    return _Call().Run(
                        job, source, None, max_output_bytes, stacklevel=stacklevel + 1
                    )
                for text in result.Warnings():
                    name = Filename(source)
                    warnings.warn(
                        f"{name}: {text}" if name else text,
                        QuindleBmpWarning,
                        stacklevel=stacklevel,
                    )
                if code != L.OK:
                    _Raise(code, result, source, target)
                if presized is not None:
                    return presized.Bytes()
                if memory is None:
                    return None
                return ctypes.string_at(memory[0].value or 0, memory[1].value)
            finally:
                # Also when an interruption strikes between the call and here.
                if memory is not None:
                    L.lib.quindle_bmp_free(memory[0])
                # The callbacks refer to this call: without this, the buffers
                # it exported (a writable mmap's) would wait for the collector.
                self.keep.clear()


def _ExpectedSize(source: Source) -> Optional[int]:
    """The size of a brightened file: its source's, for a source that can be
    read again should the guess be short."""
    if _IsPath(source):
        try:
            return os.stat(_Name(source)).st_size
        except (OSError, ValueError):
            return None
    if _IsBuffer(source):
        return memoryview(source).nbytes
    return None


def _Percent(name: str, value: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"{name} must fit in 32 bits")
    return value


def brighten(
    source: Source,
    target: Target = None,
    *,
    red: int = 100,
    green: int = 100,
    blue: int = 100,
    max_output_bytes: Optional[int] = _PACKAGE_DEFAULT,
) -> Optional[bytes]:
    """Scales the red, green and blue of every pixel by a percentage each
    (100 keeps a channel) and writes the file at its own depth.

    ``source`` is a path, a bytes-like object or a binary file object read
    from its position; ``target`` a path (replaced only once complete), a
    binary file object, or None to return the result as bytes. A file whose
    output would exceed both ``max_output_bytes`` (by default
    ``quindle_bmp.MAX_OUTPUT_BYTES``; None for no limit) and 100 times its own
    length raises TooLargeError.
    """
    percents = (_Percent("red", red), _Percent("green", green), _Percent("blue", blue))
    limit = _MaxOutputBytes(max_output_bytes)
    call = _Call()
    return call.Run(
        lambda i, o, r: L.lib.quindle_bmp_brighten(ctypes.byref(i), ctypes.byref(o), *percents, r),
        source,
        target,
        limit,
        _ExpectedSize(source) if target is None else None,
    )


def scale(
    source: Source,
    target: Target = None,
    *,
    percent: Optional[int] = None,
    width: Optional[int] = None,
    height: Optional[int] = None,
    fit: Optional[int] = None,
    max_output_bytes: Optional[int] = _PACKAGE_DEFAULT,
) -> Optional[bytes]:
    """Rescales by bilinear interpolation to a 24-bit file: by ``percent`` of
    both sides, to ``width`` or ``height`` with the other side in proportion,
    or to ``fit`` a square of that side. Exactly one must be given. The
    output limit (see brighten) applies to the image read, at 24 bits."""
    given = [
        (mode, value)
        for mode, value in (
            (L.SCALE_PERCENT, percent),
            (L.SCALE_WIDTH, width),
            (L.SCALE_HEIGHT, height),
            (L.SCALE_FIT, fit),
        )
        if value is not None
    ]
    if len(given) != 1:
        raise TypeError("give exactly one of percent, width, height and fit")
    mode, size = given[0]
    if isinstance(size, bool) or not isinstance(size, int):
        raise TypeError(f"the size must be an int, not {type(size).__name__}")
    if not 1 <= size < 2**31:
        raise ValueError("the size must be between 1 and 2147483647")
    limit = _MaxOutputBytes(max_output_bytes)
    call = _Call()
    return call.Run(
        lambda i, o, r: L.lib.quindle_bmp_scale(ctypes.byref(i), ctypes.byref(o), mode, size, r),
        source,
        target,
        limit,
    )


def _Text(value: Optional[bytes]) -> str:
    return (value or b"").decode("utf-8", "replace")


def info(source: Source) -> BmpInfo:
    """Reads a file's headers, never more of it, and reports them. A file
    that is not a BMP, or does not load, is no error: ``loads`` and
    ``reason`` say so."""
    call = _Call()
    spec = call.Input(source)
    with _Result() as result:
        try:
            code = call.Invoke(lambda: L.lib.quindle_bmp_info(ctypes.byref(spec), result.handle))
        finally:
            call.keep.clear()
        if call.failure is not None:
            raise call.failure
        if code != L.OK:
            _Raise(code, result, source, None)
        raw = L.lib.quindle_bmp_result_info(result.handle).contents
        masks = (
            ChannelMasks(
                raw.red_mask,
                raw.green_mask,
                raw.blue_mask,
                raw.alpha_mask if raw.has_alpha_mask else None,
            )
            if raw.has_masks
            else None
        )
        return BmpInfo(
            loads=bool(raw.loads),
            reason=_Text(raw.reason),
            headers_read=bool(raw.headers_read),
            kind=_Text(raw.kind),
            header_size=raw.header_size,
            width=raw.width,
            height=raw.height,
            top_down=bool(raw.top_down),
            depth=raw.depth,
            compression=raw.compression,
            compression_name=_Text(raw.compression_name),
            masks=masks,
            palette_size=raw.palette_size,
            resolution=(raw.x_pixels_per_meter, raw.y_pixels_per_meter),
            file_size=raw.file_size,
            pixel_offset=raw.pixel_offset,
            json=_Text(raw.json),
        )


def _Point(point: Tuple[int, int]) -> Tuple[int, int]:
    if not isinstance(point, tuple) or len(point) != 2:
        raise TypeError("the point must be a tuple (x, y)")
    for value in point:
        if isinstance(value, bool) or not isinstance(value, int):
            raise TypeError(f"the point's coordinates must be ints, not {type(value).__name__}")
        if not 0 <= value < 2**31:
            raise ValueError("the point's coordinates must lie between 0 and 2147483647")
    return point


def _Percentile(percentile: float) -> float:
    if isinstance(percentile, bool) or not isinstance(percentile, (int, float)):
        raise TypeError(f"the percentile must be a number, not {type(percentile).__name__}")
    if not 0 < percentile <= 100:
        raise ValueError("the percentile must lie above 0 and at most 100")
    return float(percentile)


def _Colour(colour: Union[str, Tuple[int, int, int]]) -> Tuple[int, int, int]:
    if isinstance(colour, str):
        text = colour[1:] if colour.startswith("#") else colour
        if len(text) != 6 or any(c not in "0123456789abcdefABCDEF" for c in text):
            raise ValueError(f"the colour must be RRGGBB in hexadecimal, not {colour!r}")
        return (int(text[0:2], 16), int(text[2:4], 16), int(text[4:6], 16))
    if (
        not isinstance(colour, tuple)
        or len(colour) != 3
        or any(isinstance(c, bool) or not isinstance(c, int) for c in colour)
    ):
        raise TypeError("the colour must be 'RRGGBB' or a tuple of three ints")
    if any(not 0 <= c <= 255 for c in colour):
        raise ValueError("the colour's channels must lie between 0 and 255")
    return colour


def stats(
    source: Source, *, point: Optional[Tuple[int, int]] = None, percentile: float = 1.0
) -> BmpStatistics:
    """Counts each channel's levels over the decoded pixels of a file, in one
    streamed pass, and works out the percentages of each balance method:
    gray world, white patch bringing the brightest ``percentile`` percent to
    white and, with a ``point`` (x, y from the top left), the neutral point.
    Reads every form ``brighten`` reads."""
    x, y = _Point(point) if point is not None else (-1, -1)
    share = _Percentile(percentile)
    call = _Call()
    spec = call.Input(source)
    raw = L.Statistics()
    with _Result() as result:
        try:
            code = call.Invoke(
                lambda: L.lib.quindle_bmp_measure(
                    ctypes.byref(spec), share, x, y, ctypes.byref(raw), result.handle
                )
            )
        finally:
            call.keep.clear()
        if call.failure is not None:
            raise call.failure
        for text in result.Warnings():
            name = Filename(source)
            warnings.warn(f"{name}: {text}" if name else text, QuindleBmpWarning, stacklevel=2)
        if code != L.OK:
            _Raise(code, result, source, None)
    return BmpStatistics(
        width=raw.width,
        height=raw.height,
        rows_present=raw.rows_present,
        rows_declared=raw.rows_declared,
        cut_short=bool(raw.cut_short),
        count=raw.pixels,
        histogram=[int(v) for channel in raw.histogram for v in channel],
        extrema=tuple((raw.least[c], raw.most[c]) for c in range(3)),
        mean=(raw.mean[0], raw.mean[1], raw.mean[2]),
        gray_world=Percentages(*raw.gray_world),
        white_patch=Percentages(*raw.white_patch),
        point=tuple(raw.point_colour) if raw.point_found else None,  # type: ignore[arg-type]
        neutral=Percentages(*raw.neutral) if raw.point_found else None,
    )


def _Rereadable(source: Source) -> Source:
    """A source that can be read twice: a file object is read from its
    position once, and then again, by seeking back, or from a copy."""
    if _IsPath(source) or isinstance(source, (bytes, bytearray, memoryview)):
        return source
    if hasattr(source, "seekable") and source.seekable():  # type: ignore[union-attr]
        return source
    return source.read()  # type: ignore[union-attr]


def balance(
    source: Source,
    target: Target = None,
    method: str = "gray-world",
    *,
    percentile: float = 1.0,
    neutral: Optional[Tuple[int, int]] = None,
    neutral_colour: Optional[Union[str, Tuple[int, int, int]]] = None,
    max_output_bytes: Optional[int] = _PACKAGE_DEFAULT,
) -> Percentages:
    """Works out the percentages that remove a colour cast and, when
    ``target`` is given, writes the file ``brighten`` writes with them, under
    the same output limit (``max_output_bytes``, see brighten).

    ``method`` is "gray-world" (equal channel means) or "white-patch" (the
    brightest ``percentile`` percent to white); ``neutral`` (x, y from the top
    left) or ``neutral_colour`` ("RRGGBB" or three ints) make that point or
    colour grey instead. Returns the percentages chosen.
    """
    if method not in ("gray-world", "white-patch"):
        raise ValueError(f"method must be 'gray-world' or 'white-patch', not {method!r}")
    if neutral is not None and neutral_colour is not None:
        raise TypeError("give neutral or neutral_colour, not both")
    share = _Percentile(percentile)
    # Checked before the statistics pass rather than after it.
    limit = _MaxOutputBytes(max_output_bytes)
    if neutral_colour is not None:
        colour = _Colour(neutral_colour)
        chosen = (ctypes.c_int32 * 3)()
        L.lib.quindle_bmp_neutral_percentages(colour[0], colour[1], colour[2], chosen)
        percentages = Percentages(*chosen)
    else:
        if target is not None:
            source = _Rereadable(source)
        start = source.tell() if hasattr(source, "tell") else None  # type: ignore[union-attr]
        measured = stats(source, point=neutral, percentile=share)
        if start is not None:
            source.seek(start)  # type: ignore[union-attr]
        if neutral is not None:
            if measured.neutral is None:
                raise ValueError(
                    f"the point {neutral} lies outside the counted rows of the "
                    f"{measured.width} x {measured.height} picture"
                )
            percentages = measured.neutral
        elif method == "white-patch":
            percentages = measured.white_patch
        else:
            percentages = measured.gray_world
    if target is not None:
        brighten(
            source,
            target,
            red=percentages.red,
            green=percentages.green,
            blue=percentages.blue,
            max_output_bytes=limit,
        )
    return percentages


def library_version() -> str:
    """The version of the C library in use."""
    return L.lib.quindle_bmp_version().decode()
