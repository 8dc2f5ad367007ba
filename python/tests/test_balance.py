"""stats() against an independent count with numpy, and balance() on casts:
neutral grey cards, invariance under a cast, equal means after gray world,
and the bytes of brighten() with the percentages it returns."""

from __future__ import annotations

import csv
import struct
from pathlib import Path
from typing import List, Tuple

import numpy as np
import pytest

import quindle_bmp
from conftest import SUITE


def write_bmp24(path: Path, rgb: np.ndarray) -> None:
    """A bottom-up 24-bit file of an (height, width, 3) array of red, green, blue."""
    height, width, _ = rgb.shape
    stride = (width * 3 + 3) // 4 * 4
    rows = np.zeros((height, stride), dtype=np.uint8)
    rows[:, : width * 3] = rgb[::-1, :, ::-1].reshape(height, width * 3)
    data = rows.tobytes()
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54) + struct.pack(
        "<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0
    )
    path.write_bytes(header + data)


def model(rgb: np.ndarray) -> Tuple[List[int], Tuple[float, ...]]:
    """The histogram (red, green, blue bins) and means numpy counts."""
    channels = rgb.reshape(-1, 3).astype(np.int64)
    histogram = np.concatenate([np.bincount(channels[:, c], minlength=256) for c in range(3)])
    return histogram.tolist(), tuple(channels.mean(axis=0).tolist())


def reference_decodes() -> List[Tuple[str, str]]:
    """BMP Suite files with an independent decoder's pixels. Left out: 16-bit
    files and 32-bit fields other than 8 bits wide, which decoders widen each
    their own way (the 32-bit ones are counted from their words below), and
    indices past the palette, which have no agreed colour."""
    pairs = []
    with open(SUITE / "manifest.tsv", newline="") as manifest:
        for row in csv.DictReader(manifest, delimiter="\t"):
            if (row["class"] == "in-scope" and row["ref"] != "-" and row["biBitCount"] != "16"
                    and "badindex" not in row["path"]):
                pairs.append((row["path"], row["ref"]))
    with open(SUITE / "reading-mode.tsv", newline="") as modes:
        for row in csv.DictReader(modes, delimiter="\t"):
            if row["verdict"] == "read" and "16" not in row["path"] and ".im." not in row["ref"]:
                pairs.append((row["path"], row["ref"]))
    return pairs


WIDE_FIELDS = ["q/rgb32-111110.bmp", "q/rgb32-7187.bmp", "q/rgba32-1010102.bmp",
               "q/rgba32-61754.bmp", "q/rgba32-81284.bmp"]


@pytest.mark.parametrize("path", WIDE_FIELDS)
def test_stats_of_wide_fields_equal_a_numpy_count_of_their_words(path: str) -> None:
    """Each field of a 32-bit bit-field file, scaled to 0..255 rounded to the
    nearest level, counted from the pixel words themselves."""
    data = (SUITE / path).read_bytes()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    masks = struct.unpack_from("<III", data, 54)
    words = np.frombuffer(data, dtype="<u4", count=width * abs(height), offset=offset).astype(np.uint64)
    channels = []
    for mask in masks:
        shift = (mask & -mask).bit_length() - 1
        most = mask >> shift
        channels.append((((words & mask) >> shift) * 255 + most // 2) // most)
    histogram, mean = model(np.stack(channels, axis=1).reshape(abs(height), width, 3))
    measured = quindle_bmp.stats(SUITE / path)
    assert measured.histogram == histogram
    assert measured.mean == pytest.approx(mean, abs=1e-9)


@pytest.mark.filterwarnings("ignore::quindle_bmp.QuindleBmpWarning")
@pytest.mark.parametrize("path,ref", reference_decodes(), ids=lambda v: str(v))
def test_stats_equal_a_numpy_count_of_the_reference_decode(path: str, ref: str) -> None:
    measured = quindle_bmp.stats(SUITE / path)
    if measured.rows_present != measured.rows_declared:
        pytest.fail(f"{path} is complete, yet {measured.rows_present} rows were counted")
    rgba = np.fromfile(SUITE / ref, dtype=np.uint8).reshape(measured.height, measured.width, 4)
    histogram, mean = model(rgba[:, :, :3])
    assert measured.histogram == histogram
    assert measured.mean == pytest.approx(mean, abs=1e-9)
    assert measured.count == measured.width * measured.height


def photo(seed: int) -> np.ndarray:
    """A picture with smooth light and texture, its levels within 40..190."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:96, 0:128]
    base = 110 + 40 * np.sin(x / 17.0)[..., None] * np.cos(y / 23.0)[..., None]
    tint = np.array([1.0, 0.9, 0.8]) + 0.1 * np.sin((x + y) / 31.0)[..., None]
    noise = rng.normal(0, 8, (96, 128, 3))
    return np.clip(base * tint + noise, 40, 190).astype(np.uint8)


def test_stats_equal_a_numpy_count_of_generated_files_and_points(tmp_path: Path) -> None:
    for seed in range(3):
        rgb = photo(seed)
        write_bmp24(tmp_path / "p.bmp", rgb)
        measured = quindle_bmp.stats(tmp_path / "p.bmp", point=(17, 5 + seed))
        histogram, mean = model(rgb)
        assert measured.histogram == histogram
        assert measured.mean == pytest.approx(mean, abs=1e-9)
        assert measured.point == tuple(rgb[5 + seed, 17].tolist())


CASTS = [(80, 100, 115), (110, 100, 85), (100, 90, 100)]


@pytest.mark.parametrize("cast", CASTS)
def test_balance_makes_a_cast_grey_card_neutral(tmp_path: Path, cast: Tuple[int, int, int]) -> None:
    grey = np.full((12, 20, 3), 128, dtype=np.uint8)
    write_bmp24(tmp_path / "grey.bmp", grey)
    quindle_bmp.brighten(tmp_path / "grey.bmp", tmp_path / "cast.bmp",
                         red=cast[0], green=cast[1], blue=cast[2])
    for options in ({}, {"method": "white-patch"}, {"neutral": (0, 0)}, {"neutral": (19, 11)}):
        quindle_bmp.balance(tmp_path / "cast.bmp", tmp_path / "out.bmp", **options)  # type: ignore[arg-type]
        (least_red, most_red), (least_green, most_green), (least_blue, most_blue) = (
            quindle_bmp.stats(tmp_path / "out.bmp").extrema
        )
        levels = [least_red, most_red, least_green, most_green, least_blue, most_blue]
        assert max(levels) - min(levels) <= 1, (options, levels)


@pytest.mark.parametrize("cast", CASTS)
def test_balance_undoes_a_cast_and_gray_world_evens_the_means(
    tmp_path: Path, cast: Tuple[int, int, int]
) -> None:
    write_bmp24(tmp_path / "photo.bmp", photo(7))
    quindle_bmp.brighten(tmp_path / "photo.bmp", tmp_path / "cast.bmp",
                         red=cast[0], green=cast[1], blue=cast[2])
    for method in ("gray-world", "white-patch"):
        means = []
        for name in ("photo", "cast"):
            quindle_bmp.balance(tmp_path / f"{name}.bmp", tmp_path / "out.bmp", method)
            measured = quindle_bmp.stats(tmp_path / "out.bmp")
            if method == "gray-world":
                assert max(measured.mean) <= 1.01 * min(measured.mean), measured.mean
            means.append(measured.mean)
        if method == "gray-world":
            # Gray world keeps each picture's own brightness, which a cast
            # changes: the colour is the same, the level follows the picture.
            means = [tuple(m / sum(mean) for m in mean) for mean in means]
        for plain, cast_off in zip(*means):
            assert cast_off == pytest.approx(plain, rel=0.01), (method, means)


def test_balance_writes_what_brighten_writes_from_every_kind_of_source(tmp_path: Path) -> None:
    source = SUITE / "g" / "pal8rle.bmp"
    chosen = quindle_bmp.balance(source)
    assert chosen == quindle_bmp.stats(source).gray_world
    expected = quindle_bmp.brighten(source, red=chosen.red, green=chosen.green, blue=chosen.blue)
    assert quindle_bmp.balance(source, tmp_path / "a.bmp") == chosen
    assert (tmp_path / "a.bmp").read_bytes() == expected
    with open(source, "rb") as stream:
        assert quindle_bmp.balance(stream, tmp_path / "b.bmp") == chosen
    assert (tmp_path / "b.bmp").read_bytes() == expected
    data = source.read_bytes()
    assert quindle_bmp.balance(data, tmp_path / "c.bmp") == chosen
    assert (tmp_path / "c.bmp").read_bytes() == expected


@pytest.mark.parametrize(
    "call,error",
    [
        (lambda s: quindle_bmp.balance(s, method="average"), ValueError),
        (lambda s: quindle_bmp.balance(s, percentile=0), ValueError),
        (lambda s: quindle_bmp.balance(s, neutral=(1, 1), neutral_colour="808080"), TypeError),
        (lambda s: quindle_bmp.balance(s, neutral_colour="80808g"), ValueError),
        (lambda s: quindle_bmp.balance(s, neutral=(500, 1)), ValueError),
        (lambda s: quindle_bmp.stats(s, point=(1.5, 2)), TypeError),
        (lambda s: quindle_bmp.stats(b"GIF89a"), quindle_bmp.NotBmpError),
    ],
)
def test_balance_and_stats_refuse_bad_arguments(call, error) -> None:  # type: ignore[no-untyped-def]
    with pytest.raises(error):
        call(SUITE / "g" / "rgb24.bmp")
