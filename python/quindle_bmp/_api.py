"""brighten, scale and info over the C interface."""

from __future__ import annotations

import ctypes
import errno as errno_codes
import mmap
import os
import sys
import warnings
from typing import IO, Any, Callable, List, Optional, Tuple, Union

from . import _library as L
from ._errors import (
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

StrPath = Union[str, "os.PathLike[str]", bytes, "os.PathLike[bytes]"]
Source = Union[StrPath, bytes, bytearray, memoryview, IO[bytes]]
Target = Union[StrPath, IO[bytes], None]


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
        raise BmpReadError(L.lib.quindle_bmp_result_errno(result.handle), message, Filename(source))
    if code == L.ERROR_WRITE:
        raise BmpWriteError(
            L.lib.quindle_bmp_result_errno(result.handle), message, Filename(target)
        )
    raise QuindleBmpError(message or L.lib.quindle_bmp_error_text(code).decode())


def _IsPath(value: object) -> bool:
    return isinstance(value, (str, os.PathLike))


class _Call:
    """The input and output structures of one call, and the Python objects
    they point to, which must live as long as the call."""

    def __init__(self) -> None:
        self.keep: List[Any] = []
        self.failure: Optional[BaseException] = None

    def Input(self, source: Source) -> L.Input:
        spec = L.Input()
        if _IsPath(source):
            spec.kind = L.INPUT_PATH
            spec.path = os.fsencode(source)
            self.keep.append(spec.path)
        elif isinstance(source, (bytes, bytearray, memoryview)):
            spec.kind = L.INPUT_MEMORY
            spec.data, spec.size = self._Address(source)
        elif hasattr(source, "readinto") or hasattr(source, "read"):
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
        if _IsPath(target):
            spec.kind = L.OUTPUT_PATH
            spec.path = os.fsencode(target)
            self.keep.append(spec.path)
        elif hasattr(target, "write"):
            spec.kind = L.OUTPUT_CALLBACK
            spec.write = self._Writer(target)
        else:
            raise TypeError(
                "target must be a path, a binary file object or None, not " + type(target).__name__
            )
        return spec, None

    def _Address(self, data: Union[bytes, bytearray, memoryview]) -> Tuple[int, int]:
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
            if self.failure is not None:
                return -errno_codes.EIO
            try:
                if readinto is not None:
                    view = (ctypes.c_char * size).from_address(buffer or 0)
                    got = readinto(memoryview(view).cast("B"))
                    return 0 if got is None else int(got)
                piece = stream.read(size)
                if len(piece) > size:
                    raise ValueError("read() returned more bytes than asked for")
                ctypes.memmove(buffer or 0, piece, len(piece))
                return len(piece)
            except BaseException as error:  # re-raised once the call returns
                self.failure = error
                return -(getattr(error, "errno", None) or errno_codes.EIO)

        callback = L.READ_FN(Read)
        self.keep.append(callback)
        return callback

    def _Writer(self, stream: Any) -> Any:
        def Write(_context: Optional[int], data: Optional[int], size: int) -> int:
            if self.failure is not None:
                return errno_codes.EIO
            try:
                piece = ctypes.string_at(data or 0, size)
                written = 0
                while written < size:
                    # A raw stream may take fewer bytes; None or 0 means it would block.
                    count = stream.write(piece[written:] if written else piece)
                    if not count:
                        raise BlockingIOError(errno_codes.EAGAIN, "the target takes no bytes")
                    written += int(count)
                return 0
            except BaseException as error:  # re-raised once the call returns
                self.failure = error
                return getattr(error, "errno", None) or errno_codes.EIO

        callback = L.WRITE_FN(Write)
        self.keep.append(callback)
        return callback

    def Run(
        self,
        job: Callable[[L.Input, L.Output, int], int],
        source: Source,
        target: Target,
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
        else:
            spec_out, memory = self.Output(target)
        with _Result() as result:
            code = job(spec_in, spec_out, result.handle)
            if self.failure is not None:
                raise self.failure
            if presized is not None and presized.overflow:
                # Longer than its source: made again in the library's memory.
                return _Call().Run(job, source, None, stacklevel=stacklevel + 1)
            for text in result.Warnings():
                name = Filename(source)
                warnings.warn(
                    f"{name}: {text}" if name else text, QuindleBmpWarning, stacklevel=stacklevel
                )
            if code != L.OK:
                _Raise(code, result, source, target)
        if presized is not None:
            return presized.Bytes()
        if memory is None:
            return None
        data, size = memory
        try:
            return ctypes.string_at(data.value or 0, size.value)
        finally:
            L.lib.quindle_bmp_free(data)


def _ExpectedSize(source: Source) -> Optional[int]:
    """The size of a brightened file: its source's, for a source that can be
    read again should the guess be short."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return memoryview(source).nbytes
    if _IsPath(source):
        try:
            return os.stat(source).st_size
        except OSError:
            return None
    return None


def _Percent(name: str, value: int) -> int:
    if isinstance(value, bool) or not isinstance(value, int):
        raise TypeError(f"{name} must be an int, not {type(value).__name__}")
    if not -(2**31) <= value < 2**31:
        raise ValueError(f"{name} must fit in 32 bits")
    return value


def brighten(
    source: Source, target: Target = None, *, red: int = 100, green: int = 100, blue: int = 100
) -> Optional[bytes]:
    """Scales the red, green and blue of every pixel by a percentage each
    (100 keeps a channel) and writes the file at its own depth.

    ``source`` is a path, a bytes-like object or a binary file object read
    from its position; ``target`` a path (replaced only once complete), a
    binary file object, or None to return the result as bytes.
    """
    percents = (_Percent("red", red), _Percent("green", green), _Percent("blue", blue))
    call = _Call()
    return call.Run(
        lambda i, o, r: L.lib.quindle_bmp_brighten(ctypes.byref(i), ctypes.byref(o), *percents, r),
        source,
        target,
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
) -> Optional[bytes]:
    """Rescales by bilinear interpolation to a 24-bit file: by ``percent`` of
    both sides, to ``width`` or ``height`` with the other side in proportion,
    or to ``fit`` a square of that side. Exactly one must be given."""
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
    call = _Call()
    return call.Run(
        lambda i, o, r: L.lib.quindle_bmp_scale(ctypes.byref(i), ctypes.byref(o), mode, size, r),
        source,
        target,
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
        code = L.lib.quindle_bmp_info(ctypes.byref(spec), result.handle)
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
        code = L.lib.quindle_bmp_measure(
            ctypes.byref(spec), share, x, y, ctypes.byref(raw), result.handle
        )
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
) -> Percentages:
    """Works out the percentages that remove a colour cast and, when
    ``target`` is given, writes the file ``brighten`` writes with them.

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
        brighten(source, target, red=percentages.red, green=percentages.green, blue=percentages.blue)
    return percentages


def library_version() -> str:
    """The version of the C library in use."""
    return L.lib.quindle_bmp_version().decode()
