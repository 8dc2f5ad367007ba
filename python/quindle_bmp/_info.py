"""The header report of quindle_bmp.info."""

from __future__ import annotations

import dataclasses
from typing import Any, Dict, Optional, Tuple


@dataclasses.dataclass(frozen=True)
class ChannelMasks:
    """The channel masks of a bit-field file."""

    red: int
    green: int
    blue: int
    alpha: Optional[int]


@dataclasses.dataclass(frozen=True)
class BmpInfo:
    """What a file's headers say, as ``quindle-bmp info`` shows them."""

    loads: bool
    reason: str  # why it does not load, in one line; empty when it does
    headers_read: bool  # False: the fields below are zero
    kind: str  # "40-byte", "V4", "V5", "OS/2 1.x", ...
    header_size: int
    width: int
    height: int  # as stored: negative for rows stored top-down
    top_down: bool
    depth: int
    compression: int
    compression_name: str  # "none", "RLE8", "bit fields", ...
    masks: Optional[ChannelMasks]
    palette_size: int
    resolution: Tuple[int, int]  # pixels per metre, horizontal and vertical
    file_size: int  # bfSize
    pixel_offset: int  # bfOffBits
    json: str  # the object ``quindle-bmp info --json`` prints

    @property
    def size(self) -> Tuple[int, int]:
        """Width and height in pixels, as Pillow's Image.size."""
        return (self.width, abs(self.height))

    def to_dict(self) -> Dict[str, Any]:
        return dataclasses.asdict(self)
