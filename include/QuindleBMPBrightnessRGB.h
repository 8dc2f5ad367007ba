#ifndef QUINDLE_BMP_BRIGHTNESS_RGB_H
#define QUINDLE_BMP_BRIGHTNESS_RGB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* The module's own build defines QUINDLE_BMP_BUILDING to export the function;
 * hosts import it. */
#if defined(_WIN32)
#if defined(QUINDLE_BMP_BUILDING)
#define QUINDLE_BMP_API __declspec(dllexport)
#else
#define QUINDLE_BMP_API __declspec(dllimport)
#endif
#elif defined(QUINDLE_BMP_BUILDING)
#define QUINDLE_BMP_API __attribute__((visibility("default")))
#else
#define QUINDLE_BMP_API
#endif

/* Result codes of BMPBrightnessRGB. */
#define BMP_BRIGHTNESS_DONE 999
#define BMP_BRIGHTNESS_FAILED 1

/*
 * Reads the uncompressed BMP file at inputPath (depth 1, 4, 8, 16, 24 or 32),
 * multiplies the red, green and blue of every pixel by its percentage
 * (100 leaves a channel unchanged), clamps to 0..255 and writes the result to
 * outputPath at the same depth. Paths are NUL-terminated UTF-16.
 *
 * Returns 999 when the output file was written completely, 1 otherwise; on 1
 * no regular file is created or changed (a FIFO or a device as output may
 * have received part of the image when reading the input failed midway).
 * outputPath may name the input file.
 *
 * A regular output is written beside the target and renamed over it. Where a
 * rename would not do (a target with other hard links, bind-mounted, owned by
 * another user, in a folder the caller may not write, or reached through
 * /dev/stdout or /dev/fd/N), the complete output is copied into the target in
 * place: its space is reserved first, so a full disk gives 1 with the target
 * unchanged, but an I/O error during that copy, or the end of the host process
 * during it (a signal the host does not handle), leaves the target partly
 * rewritten. A host that must never see that blocks its signals for the call.
 */
QUINDLE_BMP_API int32_t BMPBrightnessRGB(const char16_t* inputPath, const char16_t* outputPath,
                                         int32_t redPercent, int32_t greenPercent,
                                         int32_t bluePercent);

#ifdef __cplusplus
}
#endif

#endif
