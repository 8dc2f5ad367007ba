#ifndef QUINDLE_BMP_H
#define QUINDLE_BMP_H

/*
 * The quindle-bmp library: brightness, header reports and rescaling of BMP
 * files, from paths, memory or read callbacks, to paths, memory or write
 * callbacks. Every function may be called from several threads at once; the
 * library keeps no state between calls, and it never prints.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(_WIN32)
#if defined(QUINDLE_BMP_LIBRARY_BUILDING)
#define QUINDLE_BMP_EXPORT __declspec(dllexport)
#else
#define QUINDLE_BMP_EXPORT __declspec(dllimport)
#endif
#elif defined(QUINDLE_BMP_LIBRARY_BUILDING)
#define QUINDLE_BMP_EXPORT __attribute__((visibility("default")))
#else
#define QUINDLE_BMP_EXPORT
#endif

/* The library's version, the project's: "MAJOR.MINOR.PATCH.TWEAK", such as "1.0.0.1". */
QUINDLE_BMP_EXPORT const char* quindle_bmp_version(void);

/* How a call ended. */
typedef enum quindle_bmp_error {
  QUINDLE_BMP_OK = 0,
  QUINDLE_BMP_ERROR_ARGUMENT = 1,    /* a null pointer, an unknown kind or mode */
  QUINDLE_BMP_ERROR_NOT_BMP = 2,     /* another format, empty, or ends inside its headers */
  QUINDLE_BMP_ERROR_UNSUPPORTED = 3, /* a BMP of a kind not read, or damaged headers */
  QUINDLE_BMP_ERROR_TOO_LARGE = 4,   /* beyond 268435456 pixels, or the output limit */
  QUINDLE_BMP_ERROR_NO_MEMORY = 5,
  QUINDLE_BMP_ERROR_READ = 6,        /* the input could not be opened or read (errno given) */
  QUINDLE_BMP_ERROR_WRITE = 7        /* the output could not be written (errno given) */
} quindle_bmp_error;

/* A fixed description of a code, such as "not a BMP file". */
QUINDLE_BMP_EXPORT const char* quindle_bmp_error_text(quindle_bmp_error error);

/*
 * Reads up to `size` bytes into `buffer`: returns how many arrived (fewer
 * only at the end), 0 at the end, or a negated errno value (-EIO) on failure.
 */
typedef ptrdiff_t (*quindle_bmp_read_fn)(void* context, void* buffer, size_t size);
/* Writes all `size` bytes: returns 0, or an errno value (EIO) on failure. */
typedef int (*quindle_bmp_write_fn)(void* context, const void* data, size_t size);

typedef enum quindle_bmp_input_kind {
  QUINDLE_BMP_INPUT_PATH = 0,
  QUINDLE_BMP_INPUT_MEMORY = 1,
  QUINDLE_BMP_INPUT_CALLBACK = 2
} quindle_bmp_input_kind;

/*
 * Where a BMP file is read from, once, front to back. Paths, here and in
 * quindle_bmp_output, are the system's bytes on POSIX systems (UTF-8 where
 * names are); on Windows they are UTF-8, or WTF-8 for a name holding an
 * unpaired surrogate, and reach the system as the UTF-16 name they encode,
 * through the wide functions only, long paths included.
 */
typedef struct quindle_bmp_input {
  quindle_bmp_input_kind kind;
  const char* path;          /* PATH: a file name */
  const void* data;          /* MEMORY: the file's bytes */
  size_t size;
  quindle_bmp_read_fn read;  /* CALLBACK */
  void* context;
} quindle_bmp_input;

typedef enum quindle_bmp_output_kind {
  QUINDLE_BMP_OUTPUT_PATH = 0,
  QUINDLE_BMP_OUTPUT_MEMORY = 1,
  QUINDLE_BMP_OUTPUT_CALLBACK = 2
} quindle_bmp_output_kind;

/*
 * Where the result goes. A PATH is replaced only once the result is complete
 * (owner, mode and hard links kept, a link followed); it may name the input.
 * MEMORY receives a buffer that quindle_bmp_free releases; it is set only on
 * success. A CALLBACK may have received part of the file when a call fails.
 */
typedef struct quindle_bmp_output {
  quindle_bmp_output_kind kind;
  const char* path;           /* PATH */
  unsigned char** data;       /* MEMORY: receives the buffer */
  size_t* size;               /* MEMORY: receives its size */
  quindle_bmp_write_fn write; /* CALLBACK */
  void* context;
} quindle_bmp_output;

/* Releases a buffer the library made; null is allowed. */
QUINDLE_BMP_EXPORT void quindle_bmp_free(void* data);

/*
 * The details of one call: its code, a message in one line ("this is a PNG
 * file, not a BMP; ..."), the system's errno for READ and WRITE, warnings
 * ("cut short: 120 of 480 rows present; ...") and, after quindle_bmp_info, the header
 * report. Texts and the report stay valid until the result is used again or
 * freed. One result serves one call at a time.
 */
typedef struct quindle_bmp_result quindle_bmp_result;

QUINDLE_BMP_EXPORT quindle_bmp_result* quindle_bmp_result_new(void);
QUINDLE_BMP_EXPORT void quindle_bmp_result_free(quindle_bmp_result* result);
QUINDLE_BMP_EXPORT quindle_bmp_error quindle_bmp_result_error(const quindle_bmp_result* result);
/* Empty when the call succeeded. */
QUINDLE_BMP_EXPORT const char* quindle_bmp_result_message(const quindle_bmp_result* result);
/* 0 unless the error is READ or WRITE. */
QUINDLE_BMP_EXPORT int quindle_bmp_result_errno(const quindle_bmp_result* result);
QUINDLE_BMP_EXPORT size_t quindle_bmp_result_warning_count(const quindle_bmp_result* result);
/* Null beyond the count. */
QUINDLE_BMP_EXPORT const char* quindle_bmp_result_warning(const quindle_bmp_result* result,
                                                          size_t index);

/*
 * The output limit: a call refuses with QUINDLE_BMP_ERROR_TOO_LARGE a file
 * whose output would exceed both `max_output_bytes` and 100 times the
 * file's length (a few bytes of headers may declare gigabytes of rows). It
 * is QUINDLE_BMP_DEFAULT_MAX_OUTPUT_BYTES (64 MiB) for a new result and for a
 * call given no result; UINT64_MAX lifts it. An output in the input's own
 * form (run-length, top-down, ...) never grows, so it is never refused.
 */
#define QUINDLE_BMP_DEFAULT_MAX_OUTPUT_BYTES ((uint64_t)67108864)
QUINDLE_BMP_EXPORT void quindle_bmp_result_set_max_output_bytes(quindle_bmp_result* result,
                                                                uint64_t max_output_bytes);

/*
 * Scales the red, green and blue of every pixel by a percentage each (100
 * keeps a channel) and writes the file at its own depth, indexed files on
 * their own palette, row by row without holding the image. `result` may be
 * null.
 */
QUINDLE_BMP_EXPORT quindle_bmp_error quindle_bmp_brighten(const quindle_bmp_input* input,
                                                          const quindle_bmp_output* output,
                                                          int32_t red_percent,
                                                          int32_t green_percent,
                                                          int32_t blue_percent,
                                                          quindle_bmp_result* result);

typedef enum quindle_bmp_scale_mode {
  QUINDLE_BMP_SCALE_PERCENT = 0, /* both sides by `size` percent */
  QUINDLE_BMP_SCALE_WIDTH = 1,   /* width `size`, height in proportion */
  QUINDLE_BMP_SCALE_HEIGHT = 2,  /* height `size`, width in proportion */
  QUINDLE_BMP_SCALE_FIT = 3      /* the longer side `size` */
} quindle_bmp_scale_mode;

/*
 * Rescales by bilinear interpolation; the result is 24-bit. `size` >= 1. The
 * output limit applies to the image read and to the result.
 */
QUINDLE_BMP_EXPORT quindle_bmp_error quindle_bmp_scale(const quindle_bmp_input* input,
                                                       const quindle_bmp_output* output,
                                                       quindle_bmp_scale_mode mode, int32_t size,
                                                       quindle_bmp_result* result);

/* What a file's headers say, as `quindle-bmp info` shows them. */
typedef struct quindle_bmp_header_info {
  int loads;                 /* 1 when the file loads */
  const char* reason;        /* why not, in one line; empty when it loads */
  int headers_read;          /* 0: the fields below are zero */
  const char* kind;          /* "40-byte", "V4", "V5", "OS/2 1.x", ... */
  uint32_t header_size;      /* biSize */
  int32_t width;
  int32_t height;            /* as stored: negative for rows stored top-down */
  int top_down;              /* rows stored top-down */
  uint16_t depth;            /* bits per pixel */
  uint32_t compression;      /* biCompression */
  const char* compression_name; /* "none", "RLE8", "bit fields", ... */
  int has_masks;             /* the channel masks of a bit-field file */
  uint32_t red_mask;
  uint32_t green_mask;
  uint32_t blue_mask;
  int has_alpha_mask;
  uint32_t alpha_mask;
  uint32_t palette_size;     /* entries of a loaded image: 2^depth at 1, 4, 8 bits */
  int32_t x_pixels_per_meter;
  int32_t y_pixels_per_meter;
  uint32_t file_size;        /* bfSize */
  uint32_t pixel_offset;     /* bfOffBits */
  const char* json;          /* the object `quindle-bmp info --json` prints */
} quindle_bmp_header_info;

/*
 * Reads a file's headers, never more of it, and reports them in `result`
 * (which must not be null). A file that is not a BMP, or does not load, is
 * no error: the report says so. Errors are READ, ARGUMENT and NO_MEMORY.
 */
QUINDLE_BMP_EXPORT quindle_bmp_error quindle_bmp_info(const quindle_bmp_input* input,
                                                      quindle_bmp_result* result);
/* The report of the last quindle_bmp_info on `result`; null otherwise. */
QUINDLE_BMP_EXPORT const quindle_bmp_header_info* quindle_bmp_result_info(
    const quindle_bmp_result* result);

/* What quindle_bmp_measure counted; channels in the order red, green, blue. */
typedef struct quindle_bmp_statistics {
  int32_t width;
  int32_t height;              /* rows, positive whatever their order */
  int64_t rows_present;        /* only the rows a file cut short holds are counted */
  int64_t rows_declared;
  int cut_short;
  uint64_t pixels;             /* pixels counted: the same in each channel */
  uint64_t histogram[3][256];  /* levels 0..255; fields of other widths scaled to them */
  int32_t least[3];
  int32_t most[3];
  double mean[3];
  int32_t gray_world[3];       /* the percentages each method chooses */
  int32_t white_patch[3];
  int point_found;             /* 1 when the point asked for lies in a counted row */
  uint8_t point_colour[3];
  int32_t neutral[3];          /* the percentages that make that point grey */
} quindle_bmp_statistics;

/*
 * Counts the levels of each channel over the decoded pixels of a file, in
 * one pass and fixed memory, and works out the three percentages of each
 * balance method, which quindle_bmp_brighten then applies: gray world,
 * white patch bringing the brightest `white_percentile` percent (0 < p <=
 * 100; 0 takes the default of 1) to white, and, with a point (x and y from
 * the top left; -1 for none), the neutral point. Reads every form
 * quindle_bmp_brighten reads. `result` may be null.
 */
QUINDLE_BMP_EXPORT quindle_bmp_error quindle_bmp_measure(const quindle_bmp_input* input,
                                                         double white_percentile,
                                                         int32_t point_x, int32_t point_y,
                                                         quindle_bmp_statistics* statistics,
                                                         quindle_bmp_result* result);

/* The percentages that make a colour neutral grey, as `balance --neutral-colour` chooses. */
QUINDLE_BMP_EXPORT void quindle_bmp_neutral_percentages(uint8_t red, uint8_t green, uint8_t blue,
                                                        int32_t percentages[3]);

#ifdef __cplusplus
}
#endif

#endif
