/* Calls as a C program makes them: where the header has an enumeration, C
 * passes any int, which C++ could not do without undefined behaviour. */
#include "quindle-bmp.h"

quindle_bmp_error ScaleWithMode(const quindle_bmp_input* input, const quindle_bmp_output* output,
                                int mode, quindle_bmp_result* result) {
  return quindle_bmp_scale(input, output, (quindle_bmp_scale_mode)mode, 50, result);
}

const char* ErrorTextOf(int code) { return quindle_bmp_error_text((quindle_bmp_error)code); }
