"""Brightness, rescaling and header reports of BMP files, exact and streamed.

    import quindle_bmp
    quindle_bmp.brighten("in.bmp", "out.bmp", red=120, blue=80)
    data = quindle_bmp.brighten(open("in.bmp", "rb").read(), green=50)
    print(quindle_bmp.info("in.bmp").size)
    print(quindle_bmp.balance("cast.bmp", "fixed.bmp"))  # Percentages(red=112, ...)
"""

from ._api import balance, brighten, info, library_version, scale, stats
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
from ._statistics import BmpStatistics, Percentages
from ._version import __version__

__all__ = [
    "BmpInfo",
    "BmpStatistics",
    "BmpReadError",
    "BmpWriteError",
    "ChannelMasks",
    "NotBmpError",
    "Percentages",
    "QuindleBmpError",
    "QuindleBmpWarning",
    "TooLargeError",
    "UnsupportedBmpError",
    "__version__",
    "balance",
    "brighten",
    "info",
    "library_version",
    "scale",
    "stats",
]
