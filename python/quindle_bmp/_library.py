"""The C interface of libquindle-bmp, declared for ctypes."""

from __future__ import annotations

import ctypes
import os

LIBRARY_NAME = "libquindle-bmp.so.1"

# Codes of quindle_bmp_error.
OK = 0
ERROR_ARGUMENT = 1
ERROR_NOT_BMP = 2
ERROR_UNSUPPORTED = 3
ERROR_TOO_LARGE = 4
ERROR_NO_MEMORY = 5
ERROR_READ = 6
ERROR_WRITE = 7

INPUT_PATH = 0
INPUT_MEMORY = 1
INPUT_CALLBACK = 2
OUTPUT_PATH = 0
OUTPUT_MEMORY = 1
OUTPUT_CALLBACK = 2

SCALE_PERCENT = 0
SCALE_WIDTH = 1
SCALE_HEIGHT = 2
SCALE_FIT = 3

READ_FN = ctypes.CFUNCTYPE(ctypes.c_ssize_t, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)
WRITE_FN = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t)


class Input(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int),
        ("path", ctypes.c_char_p),
        ("data", ctypes.c_void_p),
        ("size", ctypes.c_size_t),
        ("read", READ_FN),
        ("context", ctypes.c_void_p),
    ]


class Output(ctypes.Structure):
    _fields_ = [
        ("kind", ctypes.c_int),
        ("path", ctypes.c_char_p),
        ("data", ctypes.POINTER(ctypes.c_void_p)),
        ("size", ctypes.POINTER(ctypes.c_size_t)),
        ("write", WRITE_FN),
        ("context", ctypes.c_void_p),
    ]


class HeaderInfo(ctypes.Structure):
    _fields_ = [
        ("loads", ctypes.c_int),
        ("reason", ctypes.c_char_p),
        ("headers_read", ctypes.c_int),
        ("kind", ctypes.c_char_p),
        ("header_size", ctypes.c_uint32),
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("top_down", ctypes.c_int),
        ("depth", ctypes.c_uint16),
        ("compression", ctypes.c_uint32),
        ("compression_name", ctypes.c_char_p),
        ("has_masks", ctypes.c_int),
        ("red_mask", ctypes.c_uint32),
        ("green_mask", ctypes.c_uint32),
        ("blue_mask", ctypes.c_uint32),
        ("has_alpha_mask", ctypes.c_int),
        ("alpha_mask", ctypes.c_uint32),
        ("palette_size", ctypes.c_uint32),
        ("x_pixels_per_meter", ctypes.c_int32),
        ("y_pixels_per_meter", ctypes.c_int32),
        ("file_size", ctypes.c_uint32),
        ("pixel_offset", ctypes.c_uint32),
        ("json", ctypes.c_char_p),
    ]


def _installed() -> str:
    # Imported only here: it takes longer to import than the rest together.
    import ctypes.util

    return ctypes.util.find_library("quindle-bmp") or LIBRARY_NAME


class Statistics(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int32),
        ("height", ctypes.c_int32),
        ("rows_present", ctypes.c_int64),
        ("rows_declared", ctypes.c_int64),
        ("cut_short", ctypes.c_int),
        ("pixels", ctypes.c_uint64),
        ("histogram", (ctypes.c_uint64 * 256) * 3),
        ("least", ctypes.c_int32 * 3),
        ("most", ctypes.c_int32 * 3),
        ("mean", ctypes.c_double * 3),
        ("gray_world", ctypes.c_int32 * 3),
        ("white_patch", ctypes.c_int32 * 3),
        ("point_found", ctypes.c_int),
        ("point_colour", ctypes.c_uint8 * 3),
        ("neutral", ctypes.c_int32 * 3),
    ]


def _load() -> ctypes.CDLL:
    # A library named by the environment, else the one the wheel carries,
    # then an installed one (looked for last: finding it runs ldconfig).
    named = os.environ.get("QUINDLE_BMP_LIBRARY")
    if named:
        # Named on purpose: another library in its place would hide the mistake.
        try:
            return ctypes.CDLL(named)
        except OSError as error:
            raise ImportError(
                f"cannot load the quindle-bmp library QUINDLE_BMP_LIBRARY names ({named!r}): {error}"
            ) from error
    candidates = [
        lambda: os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY_NAME),
        _installed,
    ]
    errors = []
    for candidate in candidates:
        name = candidate()
        if not name:
            continue
        try:
            # CDLL, not PyDLL: the GIL is released for every call.
            return ctypes.CDLL(name)
        except OSError as error:
            errors.append(str(error))
    raise ImportError("cannot load the quindle-bmp library: " + "; ".join(errors))


lib = _load()

_P = ctypes.c_void_p
lib.quindle_bmp_version.argtypes = []
lib.quindle_bmp_version.restype = ctypes.c_char_p
lib.quindle_bmp_error_text.argtypes = [ctypes.c_int]
lib.quindle_bmp_error_text.restype = ctypes.c_char_p
lib.quindle_bmp_free.argtypes = [_P]
lib.quindle_bmp_free.restype = None
lib.quindle_bmp_result_new.argtypes = []
lib.quindle_bmp_result_new.restype = _P
lib.quindle_bmp_result_free.argtypes = [_P]
lib.quindle_bmp_result_free.restype = None
lib.quindle_bmp_result_error.argtypes = [_P]
lib.quindle_bmp_result_error.restype = ctypes.c_int
lib.quindle_bmp_result_message.argtypes = [_P]
lib.quindle_bmp_result_message.restype = ctypes.c_char_p
lib.quindle_bmp_result_errno.argtypes = [_P]
lib.quindle_bmp_result_errno.restype = ctypes.c_int
lib.quindle_bmp_result_warning_count.argtypes = [_P]
lib.quindle_bmp_result_warning_count.restype = ctypes.c_size_t
lib.quindle_bmp_result_warning.argtypes = [_P, ctypes.c_size_t]
lib.quindle_bmp_result_warning.restype = ctypes.c_char_p
lib.quindle_bmp_result_set_max_output_bytes.argtypes = [_P, ctypes.c_uint64]
lib.quindle_bmp_result_set_max_output_bytes.restype = None
lib.quindle_bmp_result_info.argtypes = [_P]
lib.quindle_bmp_result_info.restype = ctypes.POINTER(HeaderInfo)
lib.quindle_bmp_brighten.argtypes = [
    ctypes.POINTER(Input),
    ctypes.POINTER(Output),
    ctypes.c_int32,
    ctypes.c_int32,
    ctypes.c_int32,
    _P,
]
lib.quindle_bmp_brighten.restype = ctypes.c_int
lib.quindle_bmp_scale.argtypes = [
    ctypes.POINTER(Input),
    ctypes.POINTER(Output),
    ctypes.c_int,
    ctypes.c_int32,
    _P,
]
lib.quindle_bmp_scale.restype = ctypes.c_int
lib.quindle_bmp_measure.argtypes = [
    ctypes.POINTER(Input),
    ctypes.c_double,
    ctypes.c_int32,
    ctypes.c_int32,
    ctypes.POINTER(Statistics),
    _P,
]
lib.quindle_bmp_measure.restype = ctypes.c_int
lib.quindle_bmp_neutral_percentages.argtypes = [
    ctypes.c_uint8,
    ctypes.c_uint8,
    ctypes.c_uint8,
    ctypes.POINTER(ctypes.c_int32),
]
lib.quindle_bmp_neutral_percentages.restype = None
lib.quindle_bmp_info.argtypes = [ctypes.POINTER(Input), _P]
lib.quindle_bmp_info.restype = ctypes.c_int
