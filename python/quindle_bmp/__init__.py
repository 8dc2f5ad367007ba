"""Brightness, rescaling and header reports of BMP files, exact and streamed.

    import quindle_bmp
    quindle_bmp.brighten("in.bmp", "out.bmp", red=120, blue=80)
    data = quindle_bmp.brighten(open("in.bmp", "rb").read(), green=50)
    print(quindle_bmp.info("in.bmp").size)
"""

from ._api import brighten, info, library_version, scale
from ._errors import (
    BmpReadError,
    BmpWriteError,
    NotBmpError,
    QuindleBmpError,
    QuindleBmpWarning,
    TooLargeError,
    UnsupportedBmpError,
)
from ._info import BmpInfo, ChannelMasks
from ._version import __version__

__all__ = [
    "BmpInfo",
    "BmpReadError",
    "BmpWriteError",
    "ChannelMasks",
    "NotBmpError",
    "QuindleBmpError",
    "QuindleBmpWarning",
    "TooLargeError",
    "UnsupportedBmpError",
    "__version__",
    "brighten",
    "info",
    "library_version",
    "scale",
]
