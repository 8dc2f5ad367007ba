/* A program of someone else's that uses the installed C interface library:
 *   api_consumer INPUT OUTPUT RED GREEN BLUE
 * brightens INPUT read into memory and writes OUTPUT through a callback. */
#include <stdio.h>
#include <stdlib.h>

#include <quindle-bmp.h>

static int WriteToFile(void* context, const void* data, size_t size) {
  return fwrite(data, 1, size, (FILE*)context) == size ? 0 : 5; /* EIO */
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: %s INPUT OUTPUT RED GREEN BLUE\n", argv[0]);
    return 2;
  }
  quindle_bmp_input input = {QUINDLE_BMP_INPUT_PATH, argv[1], NULL, 0, NULL, NULL};
  FILE* file = fopen(argv[2], "wb");
  if (file == NULL) return 1;
  quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_CALLBACK, NULL, NULL, NULL, WriteToFile, file};
  quindle_bmp_result* result = quindle_bmp_result_new();
  quindle_bmp_error error = quindle_bmp_brighten(&input, &output, atoi(argv[3]), atoi(argv[4]),
                                                 atoi(argv[5]), result);
  if (error != QUINDLE_BMP_OK) {
    fprintf(stderr, "api_consumer: %s: %s\n", argv[1], quindle_bmp_result_message(result));
  }
  quindle_bmp_result_free(result);
  if (fclose(file) != 0) return 1;
  printf("quindle-bmp %s\n", quindle_bmp_version());
  return error == QUINDLE_BMP_OK ? 0 : 1;
}
