"""Brightness, rescaling and header reports of BMP files, exact and streamed.

    import quindle_bmp
    quindle_bmp.brighten("in.bmp", "out.bmp", red=120, blue=80)
    data = quindle_bmp.brighten(open("in.bmp", "rb").read(), green=50)
    print(quindle_bmp.info("in.bmp").size)
    print(quindle_bmp.balance("cast.bmp", "fixed.bmp"))  # Percentages(red=112, ...)
"""

from typing import Optional

from ._api import (
    _DEFAULT_MAX_OUTPUT_BYTES,
    balance,
    brighten,
    info,
    library_version,
    scale,
    stats,
)
from ._errors import (
    BmpFileNotFoundError,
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

# Files whose output would exceed both this many bytes and 100 times their
# own length are refused with TooLargeError, as Pillow's MAX_IMAGE_PIXELS
# refuses decompression bombs; None lifts the limit. Read at every call.
MAX_OUTPUT_BYTES: Optional[int] = _DEFAULT_MAX_OUTPUT_BYTES

__all__ = [
    "MAX_OUTPUT_BYTES",
    "BmpFileNotFoundError",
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
