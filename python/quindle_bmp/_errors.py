"""The exceptions and the warning category of quindle_bmp."""

from __future__ import annotations

import os
from typing import Any, Optional, Tuple


class QuindleBmpError(Exception):
    """Base of every error the library reports about a file."""

    def __init__(self, message: str, filename: Optional[str] = None) -> None:
        super().__init__(message)
        self.message = message
        self.filename = filename

    def __str__(self) -> str:
        return self.message if self.filename is None else f"{self.filename}: {self.message}"

    def __reduce__(self) -> Tuple[Any, ...]:
        # Sent whole between processes (Dask's workers), OSError's own
        # reduction notwithstanding.
        return (type(self), (self.message, self.filename))


class NotBmpError(QuindleBmpError, OSError):
    """The input is another format, empty, or ends inside its headers. An
    OSError, as Pillow's UnidentifiedImageError is."""


class UnsupportedBmpError(QuindleBmpError, OSError):
    """A BMP file of a kind that is not read, or with damaged headers; an
    OSError, as Pillow's refusals of a damaged file are."""


class TooLargeError(QuindleBmpError):
    """The image, or the new size asked for, exceeds 268435456 pixels."""


class BmpReadError(QuindleBmpError, OSError):
    """The input could not be opened or read; errno says why."""

    def __init__(self, errno: int, message: str, filename: Optional[str] = None) -> None:
        OSError.__init__(self, errno, message, filename)
        self.message = message

    def __str__(self) -> str:
        return OSError.__str__(self)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.errno, self.message, self.filename))


class BmpFileNotFoundError(BmpReadError, FileNotFoundError):
    """The input does not exist: a FileNotFoundError, as open() raises."""


class BmpWriteError(QuindleBmpError, OSError):
    """The output could not be written; errno says why."""

    def __init__(self, errno: int, message: str, filename: Optional[str] = None) -> None:
        OSError.__init__(self, errno, message, filename)
        self.message = message

    def __str__(self) -> str:
        return OSError.__str__(self)

    def __reduce__(self) -> Tuple[Any, ...]:
        return (type(self), (self.errno, self.message, self.filename))


class QuindleBmpWarning(UserWarning):
    """Something a caller should know about a file that was still processed,
    such as a file cut short whose missing rows became white."""


def Filename(name: object) -> Optional[str]:
    """How a path or file object is named in an error, if it has a name."""
    if isinstance(name, (str, os.PathLike)):
        return os.fsdecode(name)
    inner = getattr(name, "name", None)
    return inner if isinstance(inner, str) else None
