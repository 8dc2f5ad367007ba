/*
 * The C library's brightness job from memory to memory in one process, the
 * native counterpart of the WebAssembly engine's job in memory: the file is
 * read once, then brightened RUNS times (red 120 %, green 100 %, blue 80 %)
 * with each result handed out and freed. Prints the medians of wall and CPU
 * (user + system) seconds of one job after one warm-up.
 *
 *   c_api_memory INPUT RUNS
 */
#define _POSIX_C_SOURCE 200809L

#include <quindle-bmp.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

static double Seconds(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

static double CpuSeconds(void) {
  struct rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

static int Compare(const void* a, const void* b) {
  const double x = *(const double*)a;
  const double y = *(const double*)b;
  return (x > y) - (x < y);
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s INPUT RUNS\n", argv[0]);
    return 2;
  }
  const int runs = atoi(argv[2]);
  if (runs < 1 || runs > 1000) return 2;
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL || fseek(file, 0, SEEK_END) != 0) return 1;
  const long length = ftell(file);
  if (length < 0 || fseek(file, 0, SEEK_SET) != 0) return 1;
  unsigned char* bytes = malloc((size_t)length + 1);
  if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) return 1;
  fclose(file);

  double* wall = malloc(sizeof(double) * (size_t)runs);
  double* cpu = malloc(sizeof(double) * (size_t)runs);
  if (wall == NULL || cpu == NULL) return 1;
  const quindle_bmp_input input = {QUINDLE_BMP_INPUT_MEMORY, NULL, bytes, (size_t)length, NULL, NULL};
  for (int run = -1; run < runs; ++run) {
    unsigned char* data = NULL;
    size_t size = 0;
    const quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_MEMORY, NULL, &data, &size, NULL, NULL};
    const double startWall = Seconds();
    const double startCpu = CpuSeconds();
    if (quindle_bmp_brighten(&input, &output, 120, 100, 80, NULL) != QUINDLE_BMP_OK) return 1;
    quindle_bmp_free(data);
    if (run >= 0) {
      wall[run] = Seconds() - startWall;
      cpu[run] = CpuSeconds() - startCpu;
    }
  }
  qsort(wall, (size_t)runs, sizeof(double), Compare);
  qsort(cpu, (size_t)runs, sizeof(double), Compare);
  printf("%.4f %.4f\n", wall[runs / 2], cpu[runs / 2]);
  free(wall);
  free(cpu);
  free(bytes);
  return 0;
}
