"""The statistics of quindle_bmp.stats and the percentages of quindle_bmp.balance."""

from __future__ import annotations

import dataclasses
from typing import List, NamedTuple, Optional, Tuple


class Percentages(NamedTuple):
    """Three whole percentages, as ``brighten`` takes them."""

    red: int
    green: int
    blue: int


@dataclasses.dataclass(frozen=True)
class BmpStatistics:
    """Each channel's levels over a file's decoded pixels, in the order red,
    green, blue, and the percentages each balance method chooses."""

    width: int
    height: int
    rows_present: int  # only the rows a file cut short holds are counted
    rows_declared: int
    cut_short: bool
    count: int  # pixels counted
    histogram: List[int]  # 768 bins: red's 256, then green's, then blue's, as Pillow's
    extrema: Tuple[Tuple[int, int], ...]  # (least, most) per channel, as ImageStat's
    mean: Tuple[float, float, float]
    gray_world: Percentages
    white_patch: Percentages
    point: Optional[Tuple[int, int, int]]  # the colour at the point asked for
    neutral: Optional[Percentages]  # the percentages that make it grey
