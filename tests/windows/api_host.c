/*
 * A Windows program linked against the C library's import library, as users
 * of quindle-bmp.dll build theirs. The folder holds sample.bmp and what the
 * Linux build makes of it: bright.bmp (red 120 %, green 100 %, blue 80 %),
 * scaled.bmp (50 %) and info.json (the header report of the bytes).
 *
 *   api_host.exe FOLDER
 *
 * Prints one line per check and "N passed, N failed".
 */
#include <windows.h>

#include <errno.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include "quindle-bmp.h"

static int passed;
static int failed;

static void Check(int ok, const char* what) {
  printf("%-58s %s\n", what, ok ? "pass" : "FAIL");
  if (ok) ++passed; else ++failed;
}

/* A whole file, or NULL; `size` receives its length. */
typedef struct Bytes {
  unsigned char* data;
  size_t size;
} Bytes;

static Bytes ReadWhole(const wchar_t* path) {
  Bytes bytes = {NULL, 0};
  FILE* file = _wfopen(path, L"rb");
  if (file == NULL) return bytes;
  fseek(file, 0, SEEK_END);
  const long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  bytes.data = malloc(size > 0 ? (size_t)size : 1);
  bytes.size = fread(bytes.data, 1, (size_t)size, file);
  fclose(file);
  return bytes;
}

static int Same(const unsigned char* data, size_t size, Bytes expected) {
  return expected.data != NULL && size == expected.size && memcmp(data, expected.data, size) == 0;
}

static void Join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  swprintf(out, MAX_PATH, L"%ls\\%ls", folder, name);
}

/* The UTF-8 form of a UTF-16 name, as the library takes paths. */
static void Utf8(char* out, int room, const wchar_t* text) {
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, room, NULL, NULL);
}

static Bytes sample;
static Bytes bright;
static Bytes scaled;

/* Hands out the sample in pieces of 7 bytes. */
typedef struct Reader {
  size_t offset;
} Reader;

static ptrdiff_t ReadPiece(void* context, void* buffer, size_t size) {
  Reader* reader = context;
  size_t count = sample.size - reader->offset;
  if (count > size) count = size;
  if (count > 7) count = 7;
  memcpy(buffer, sample.data + reader->offset, count);
  reader->offset += count;
  return (ptrdiff_t)count;
}

typedef struct Writer {
  unsigned char* data;
  size_t size;
} Writer;

static int WritePiece(void* context, const void* data, size_t size) {
  Writer* writer = context;
  unsigned char* grown = realloc(writer->data, writer->size + size);
  if (grown == NULL) return ENOMEM;
  memcpy(grown + writer->size, data, size);
  writer->data = grown;
  writer->size += size;
  return 0;
}

static quindle_bmp_input MemoryInput(Bytes bytes) {
  quindle_bmp_input input = {QUINDLE_BMP_INPUT_MEMORY, NULL, bytes.data, bytes.size, NULL, NULL};
  return input;
}

static int BrightensInMemory(void) {
  const quindle_bmp_input input = MemoryInput(sample);
  unsigned char* data = NULL;
  size_t size = 0;
  const quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_MEMORY, NULL, &data, &size, NULL, NULL};
  const int ok = quindle_bmp_brighten(&input, &output, 120, 100, 80, NULL) == QUINDLE_BMP_OK &&
                 Same(data, size, bright);
  quindle_bmp_free(data);
  return ok;
}

static void CheckVersion(void) {
  Check(strcmp(quindle_bmp_version(), QUINDLE_PROJECT_VERSION) == 0, "version " QUINDLE_PROJECT_VERSION);
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(GetModuleHandleW(L"quindle-bmp.dll"), path, MAX_PATH);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  static BYTE record[16384];
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  Check(size > 0 && size <= sizeof record && GetFileVersionInfoW(path, 0, size, record) &&
            VerQueryValueW(record, L"\\", (void**)&fixed, &length) && fixed != NULL &&
            fixed->dwFileVersionMS == QUINDLE_VERSION_MS && fixed->dwFileVersionLS == QUINDLE_VERSION_LS,
        "version record of quindle-bmp.dll");
}

static void CheckPaths(const wchar_t* folder) {
  /* Han, Greek and an emoji outside the Basic Multilingual Plane. */
  wchar_t in[MAX_PATH], out[MAX_PATH], from[MAX_PATH];
  Join(from, folder, L"sample.bmp");
  Join(in, folder, L"\u5199\u771f \u0395\u03bb\u03bb\u03ac\u03b4\u03b1.bmp");
  Join(out, folder, L"\u5199\u771f \U0001F600 out.bmp");
  CopyFileW(from, in, FALSE);
  char inUtf8[4 * MAX_PATH], outUtf8[4 * MAX_PATH];
  Utf8(inUtf8, sizeof inUtf8, in);
  Utf8(outUtf8, sizeof outUtf8, out);
  const quindle_bmp_input input = {QUINDLE_BMP_INPUT_PATH, inUtf8, NULL, 0, NULL, NULL};
  const quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_PATH, outUtf8, NULL, NULL, NULL, NULL};
  const quindle_bmp_error error = quindle_bmp_brighten(&input, &output, 120, 100, 80, NULL);
  Bytes written = ReadWhole(out);
  Check(error == QUINDLE_BMP_OK && Same(written.data, written.size, bright),
        "brightness from a UTF-8 name to another");
  free(written.data);

  quindle_bmp_result* result = quindle_bmp_result_new();
  const quindle_bmp_header_info* info = NULL;
  if (quindle_bmp_info(&input, result) == QUINDLE_BMP_OK) info = quindle_bmp_result_info(result);
  Check(info != NULL && info->loads && info->headers_read && info->width == 127 &&
            info->height == 64 && info->depth == 8 && info->palette_size == 256 &&
            strcmp(info->kind, "40-byte") == 0 && strcmp(info->compression_name, "none") == 0,
        "info on a UTF-8 name");
  quindle_bmp_result_free(result);
}

static void CheckMemoryAndCallbacks(const wchar_t* folder) {
  Check(BrightensInMemory(), "brightness memory to memory, as on Linux");

  Reader reader = {0};
  Writer writer = {NULL, 0};
  const quindle_bmp_input input = {QUINDLE_BMP_INPUT_CALLBACK, NULL, NULL, 0, ReadPiece, &reader};
  const quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_CALLBACK, NULL, NULL, NULL, WritePiece, &writer};
  Check(quindle_bmp_brighten(&input, &output, 120, 100, 80, NULL) == QUINDLE_BMP_OK &&
            Same(writer.data, writer.size, bright),
        "brightness callback to callback, as on Linux");
  free(writer.data);

  const quindle_bmp_input memory = MemoryInput(sample);
  unsigned char* data = NULL;
  size_t size = 0;
  const quindle_bmp_output toMemory = {QUINDLE_BMP_OUTPUT_MEMORY, NULL, &data, &size, NULL, NULL};
  Check(quindle_bmp_scale(&memory, &toMemory, QUINDLE_BMP_SCALE_PERCENT, 50, NULL) == QUINDLE_BMP_OK &&
            Same(data, size, scaled),
        "scale to 50 %, as on Linux");
  quindle_bmp_free(data);

  wchar_t jsonPath[MAX_PATH];
  Join(jsonPath, folder, L"info.json");
  Bytes json = ReadWhole(jsonPath);
  while (json.size > 0 && (json.data[json.size - 1] == '\n' || json.data[json.size - 1] == '\r')) {
    --json.size;
  }
  quindle_bmp_result* result = quindle_bmp_result_new();
  const quindle_bmp_header_info* info = NULL;
  if (quindle_bmp_info(&memory, result) == QUINDLE_BMP_OK) info = quindle_bmp_result_info(result);
  Check(info != NULL && Same((const unsigned char*)info->json, strlen(info->json), json),
        "info report of memory, as on Linux");
  quindle_bmp_result_free(result);
  free(json.data);
}

static void CheckErrors(const wchar_t* folder) {
  wchar_t png[MAX_PATH], missing[MAX_PATH], noFolder[MAX_PATH];
  Join(png, folder, L"\u00fcbersicht.png");
  Join(missing, folder, L"missing.bmp");
  Join(noFolder, folder, L"no such folder\\out.bmp");
  static const unsigned char pngBytes[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13};
  FILE* file = _wfopen(png, L"wb");
  if (file != NULL) {
    fwrite(pngBytes, 1, sizeof pngBytes, file);
    fclose(file);
  }
  char pngUtf8[4 * MAX_PATH], missingUtf8[4 * MAX_PATH], folderUtf8[4 * MAX_PATH];
  char noFolderUtf8[4 * MAX_PATH], sampleUtf8[4 * MAX_PATH];
  Utf8(pngUtf8, sizeof pngUtf8, png);
  Utf8(missingUtf8, sizeof missingUtf8, missing);
  Utf8(folderUtf8, sizeof folderUtf8, folder);
  Utf8(noFolderUtf8, sizeof noFolderUtf8, noFolder);
  wchar_t samplePath[MAX_PATH];
  Join(samplePath, folder, L"sample.bmp");
  Utf8(sampleUtf8, sizeof sampleUtf8, samplePath);

  /* The ImageMagick on PATH (main puts a stand-in there) names the converted
     file beside the input, whatever its script. */
  char pngCommand[16 * MAX_PATH];
  snprintf(pngCommand, sizeof pngCommand,
           "this is a PNG file, not a BMP; to convert it: magick '%s' -compress none "
           "'BMP3:%s\\\xc3\xbc" "bersicht-converted.bmp'",
           pngUtf8, folderUtf8);
  static const struct {
    int input;  /* 0: the PNG, 1: missing, 2: a folder, 3: the sample */
    int outputIntoNoFolder;
    quindle_bmp_error error;
    int systemError;
    const char* message;  /* its start, or the whole message */
    int whole;
    const char* what;
  } cases[] = {
      {0, 0, QUINDLE_BMP_ERROR_NOT_BMP, 0, NULL, 1, "a PNG: NOT_BMP and the command that converts it"},
      {1, 0, QUINDLE_BMP_ERROR_READ, ENOENT, "cannot open: ", 0, "a missing file: READ, ENOENT"},
      {2, 0, QUINDLE_BMP_ERROR_READ, EISDIR, "a folder, not a file", 1, "a folder: READ, EISDIR"},
      {3, 1, QUINDLE_BMP_ERROR_WRITE, ENOENT, "cannot write: ", 0, "an output in no folder: WRITE, ENOENT"},
  };
  const char* inputs[] = {pngUtf8, missingUtf8, folderUtf8, sampleUtf8};
  quindle_bmp_result* result = quindle_bmp_result_new();
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    const quindle_bmp_input input = {QUINDLE_BMP_INPUT_PATH, inputs[cases[i].input], NULL, 0, NULL, NULL};
    unsigned char* data = NULL;
    size_t size = 0;
    quindle_bmp_output output = {QUINDLE_BMP_OUTPUT_MEMORY, NULL, &data, &size, NULL, NULL};
    if (cases[i].outputIntoNoFolder) {
      output.kind = QUINDLE_BMP_OUTPUT_PATH;
      output.path = noFolderUtf8;
    }
    const quindle_bmp_error error = quindle_bmp_brighten(&input, &output, 120, 100, 80, result);
    const char* expected = cases[i].message != NULL ? cases[i].message : pngCommand;
    const char* message = quindle_bmp_result_message(result);
    const int messageOk = cases[i].whole ? strcmp(message, expected) == 0
                                         : strncmp(message, expected, strlen(expected)) == 0;
    if (!messageOk) printf("  message: %s\n", message);
    Check(error == cases[i].error && quindle_bmp_result_error(result) == cases[i].error &&
              quindle_bmp_result_errno(result) == cases[i].systemError && messageOk && data == NULL,
          cases[i].what);
    quindle_bmp_free(data);
  }
  quindle_bmp_result_free(result);
}

static unsigned __stdcall BrightenRepeatedly(void* argument) {
  int* ok = argument;
  for (int i = 0; i < 20 && *ok; ++i) *ok = BrightensInMemory();
  return 0;
}

static void CheckThreads(void) {
  int ok[2] = {1, 1};
  HANDLE threads[2];
  for (int i = 0; i < 2; ++i) {
    threads[i] = (HANDLE)_beginthreadex(NULL, 0, BrightenRepeatedly, &ok[i], 0, NULL);
  }
  WaitForMultipleObjects(2, threads, TRUE, INFINITE);
  for (int i = 0; i < 2; ++i) CloseHandle(threads[i]);
  Check(ok[0] && ok[1], "two threads at once, every result as on Linux");
}

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: api_host FOLDER\n");
    return 2;
  }
  const wchar_t* folder = argv[1];
  wchar_t path[MAX_PATH];
  Join(path, folder, L"sample.bmp");
  sample = ReadWhole(path);
  Join(path, folder, L"bright.bmp");
  bright = ReadWhole(path);
  Join(path, folder, L"scaled.bmp");
  scaled = ReadWhole(path);
  if (sample.data == NULL || bright.data == NULL || scaled.data == NULL) {
    fprintf(stderr, "api_host: sample.bmp, bright.bmp or scaled.bmp missing\n");
    return 2;
  }
  /* The only program on PATH: a stand-in for ImageMagick 7. */
  wchar_t tools[MAX_PATH];
  Join(tools, folder, L"tools");
  CreateDirectoryW(tools, NULL);
  Join(path, tools, L"magick.exe");
  CloseHandle(CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL));
  SetEnvironmentVariableW(L"PATH", tools);

  CheckVersion();
  CheckPaths(folder);
  CheckMemoryAndCallbacks(folder);
  CheckErrors(folder);
  CheckThreads();
  printf("%d passed, %d failed\n", passed, failed);
  return failed == 0 ? 0 : 1;
}
