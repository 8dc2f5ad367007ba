/*
 * A Windows host program for the DLL: loads it with LoadLibraryW, finds the
 * function by name and by ordinal, reads the export directory and the version
 * record back, and runs the function on the given files and on file names
 * as Windows users have them.
 *
 *   host.exe OUTDIR INPUT INPUT...
 *
 * Each INPUT is written to OUTDIR under its own name (red 120 %, green 100 %,
 * blue 80 %); the path checks brighten the first one again and use the last
 * one as other content. Prints one line per check and "N passed, N failed".
 */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef int32_t (*BrightnessFunction)(const wchar_t*, const wchar_t*, int32_t, int32_t, int32_t);

static int passed;
static int failed;

/* Prints the label padded to 58 columns with "pass" or "FAIL", and tallies the result into the
   file-wide counters that wmain reports at the end. */
static void Check(int ok, const char* what) {
  printf("%-58s %s\n", what, ok ? "pass" : "FAIL");
  if (ok) ++passed; else ++failed;
}

/* Walks the headers of the loaded image: the DOS header's e_lfanew leads to the NT headers, whose
   export data directory gives an RVA. The image is mapped, so each RVA is added to the module
   base. The result is the name string stored in the export directory. */
static const char* ExportDirectoryName(HMODULE module) {
  const BYTE* base = (const BYTE*)module;
  const IMAGE_DOS_HEADER* dos = (const IMAGE_DOS_HEADER*)base;
  const IMAGE_NT_HEADERS* nt = (const IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY* entry = &nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  /* With no export directory this returns "", so the caller's strcmp fails the check instead of
     reading through a zero offset. */
  if (entry->VirtualAddress == 0) return "";
  const IMAGE_EXPORT_DIRECTORY* exports = (const IMAGE_EXPORT_DIRECTORY*)(base + entry->VirtualAddress);
  return (const char*)(base + exports->Name);
}

static int VersionString(const void* record, const wchar_t* name, const wchar_t* expected) {
  wchar_t query[128];
  swprintf(query, 128, L"\\StringFileInfo\\040904b0\\%ls", name);
  wchar_t* value = NULL;
  UINT length = 0;
  /* VerQueryValueW points value into record itself. A zero length counts as missing, so an empty
     entry fails the check as well. */
  return VerQueryValueW(record, query, (void**)&value, &length) && length > 0 &&
         wcscmp(value, expected) == 0;
}

static void CheckVersionRecord(HMODULE module) {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(module, path, MAX_PATH);
  DWORD ignored = 0;
  /* The static 16384-byte buffer bounds the record. A larger or absent record fails "version
     record present", and the remaining version checks are skipped. */
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  static BYTE record[16384];
  const int read = size > 0 && size <= sizeof record && GetFileVersionInfoW(path, 0, size, record);
  Check(read, "version record present");
  if (!read) return;
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  /* The root query "\\" yields the fixed-size block. Each version is split into MS and LS words,
     so 0x00010000 and 0x00000001 read as 1, 0, 0, 1. */
  const int fixedOk = VerQueryValueW(record, L"\\", (void**)&fixed, &length) && fixed != NULL;
  Check(fixedOk && fixed->dwFileVersionMS == 0x00010000 && fixed->dwFileVersionLS == 0x00000001,
        "file version 1, 0, 0, 1");
  Check(fixedOk && fixed->dwProductVersionMS == 0x00010000 && fixed->dwProductVersionLS == 0x00000001,
        "product version 1, 0, 0, 1");
  WORD* translation = NULL;
  /* Translation is an array of WORD pairs. Requiring at least 4 bytes makes sure one pair exists
     before reading translation[0] and translation[1]. */
  Check(VerQueryValueW(record, L"\\VarFileInfo\\Translation", (void**)&translation, &length) &&
            length >= 4 && translation[0] == 0x0409 && translation[1] == 1200,
        "language US English, Unicode code page");
  Check(VersionString(record, L"FileDescription", L"QuindleBMPBrightnessRGB DLL"), "description");
  Check(VersionString(record, L"InternalName", L"QuindleBMPBrightnessRGB"), "internal name");
  Check(VersionString(record, L"OriginalFilename", L"QuindleBMPBrightnessRGB.DLL"), "original file name");
  Check(VersionString(record, L"ProductName", L"QuindleBMPBrightnessRGB Dynamic Link Library"),
        "product name");
}

static void Join(wchar_t* out, const wchar_t* folder, const wchar_t* name) {
  /* Output buffers must hold MAX_PATH wide characters. swprintf truncates anything longer. */
  swprintf(out, MAX_PATH, L"%ls\\%ls", folder, name);
}

/* Returns the text after the last '\\' or '/'. For example, "dir/sub\\a.bmp" gives "a.bmp", and a
   path ending in a separator gives an empty name. */
static const wchar_t* BaseName(const wchar_t* path) {
  const wchar_t* name = path;
  for (const wchar_t* p = path; *p; ++p) {
    if (*p == L'\\' || *p == L'/') name = p + 1;
  }
  return name;
}

static int Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

/* Paths as Windows users have them: long, relative, in any script, naming
 * devices, or held open by another program. */

enum { kLongPath = 2048 };

/* The whole contents of an open file from its start; NULL when unreadable. */
static char* ReadFrom(HANDLE file, LONGLONG* size) {
  /* Seeking to the start first means a handle already read or written through, such as a held
     target, is read from byte 0. The buffer gets one spare byte, and *size is set only on success. */
  LARGE_INTEGER length;
  LARGE_INTEGER start = {0};
  if (!GetFileSizeEx(file, &length) || !SetFilePointerEx(file, start, NULL, FILE_BEGIN)) return NULL;
  char* bytes = malloc((size_t)length.QuadPart + 1);
  DWORD got = 0;
  /* The whole file is read in a single ReadFile. A short read counts as unreadable, and the buffer
     is freed before returning. */
  if (bytes == NULL || !ReadFile(file, bytes, (DWORD)length.QuadPart, &got, NULL) || got != length.QuadPart) {
    free(bytes);
    return NULL;
  }
  *size = length.QuadPart;
  return bytes;
}

static char* ReadWhole(const wchar_t* path, LONGLONG* size) {
  /* Sharing read, write and delete lets this open a file even while another handle, such as a
     holder in CheckHeldTargets, has it open. */
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            NULL, OPEN_EXISTING, 0, NULL);
  if (file == INVALID_HANDLE_VALUE) return NULL;
  char* bytes = ReadFrom(file, size);
  CloseHandle(file);
  return bytes;
}

static int SameBytes(char* a, LONGLONG aSize, char* b, LONGLONG bSize) {
  /* Takes ownership of both buffers and frees them on every path. A NULL buffer from a failed read
     makes the comparison false. */
  const int same = a != NULL && b != NULL && aSize == bSize && memcmp(a, b, (size_t)aSize) == 0;
  free(a);
  free(b);
  return same;
}

/* Whether two files hold the same bytes. */
static int SameContents(const wchar_t* path, const wchar_t* expected) {
  LONGLONG size = 0;
  LONGLONG expectedSize = 0;
  char* bytes = ReadWhole(path, &size);
  char* expectedBytes = ReadWhole(expected, &expectedSize);
  return SameBytes(bytes, size, expectedBytes, expectedSize);
}

/* Whether a file open in this process now holds the bytes of `expected`. */
static int HandleHolds(HANDLE file, const wchar_t* expected) {
  LONGLONG size = 0;
  LONGLONG expectedSize = 0;
  char* bytes = ReadFrom(file, &size);
  char* expectedBytes = ReadWhole(expected, &expectedSize);
  return SameBytes(bytes, size, expectedBytes, expectedSize);
}

static void WriteText(const wchar_t* path, const char* text) {
  /* CREATE_ALWAYS truncates an existing file. The text is written without a terminating zero, so
     "old" makes a 3-byte file. */
  HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
  DWORD written = 0;
  WriteFile(file, text, (DWORD)strlen(text), &written, NULL);
  CloseHandle(file);
}

/* How many entries a folder holds, or only those ending in ".tmp". */
static int Entries(const wchar_t* folder, int temporariesOnly) {
  wchar_t pattern[kLongPath];
  swprintf(pattern, kLongPath, L"%ls\\%ls", folder, temporariesOnly ? L"*.tmp" : L"*");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  /* A folder with no matching entry, or no folder at all, counts as 0. This is what the "no
     temporary left" checks expect. */
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0) ++count;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return count;
}

static void CheckScripts(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                         const wchar_t* expected) {
  static const wchar_t* const names[] = {L"\u5199\u771f.bmp", L"\u0395\u03bb\u03bb\u03ac\u03b4\u03b1.bmp",
                                         L"emoji\U0001F600.bmp"};
  static const char* const scripts[] = {"Han", "Greek", "emoji"};
  wchar_t dir[MAX_PATH];
  Join(dir, folder, L"scripts");
  CreateDirectoryW(dir, NULL);
  /* Each name gets a copy of the first input and its own output, so a match with expected shows
     that both the read and the write used the exact name. */
  for (int i = 0; i < 3; ++i) {
    wchar_t in[MAX_PATH];
    wchar_t out[MAX_PATH];
    char what[96];
    Join(in, dir, names[i]);
    swprintf(out, MAX_PATH, L"%ls\\out-%ls", dir, names[i]);
    CopyFileW(input, in, FALSE);
    snprintf(what, sizeof what, "input and output named in %s script", scripts[i]);
    Check(brighten(in, out, 120, 100, 80) == 999 && SameContents(out, expected), what);
  }
  /* Only "*.tmp" entries are counted. The copied inputs and the outputs stay in the folder. */
  Check(Entries(dir, 1) == 0, "no temporary left beside names in three scripts");
}

/* A fullwidth solidus, which best-fit mapping turns into '/', names a file,
 * not a folder and a file in it. */
static void CheckSolidus(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                         const wchar_t* other, const wchar_t* expected) {
  wchar_t dir[MAX_PATH];
  wchar_t path[MAX_PATH];
  wchar_t out[MAX_PATH];
  Join(dir, folder, L"solidus");
  CreateDirectoryW(dir, NULL);
  /* Sets up a decoy: a real folder "a" holding b.bmp with the other content. If the fullwidth
     solidus were read as '/', the call would read a\b.bmp, and its output would not match
     expected. */
  Join(path, dir, L"a");
  CreateDirectoryW(path, NULL);
  Join(path, dir, L"a\\b.bmp");
  CopyFileW(other, path, FALSE);
  Join(path, dir, L"a\uff0fb.bmp");
  CopyFileW(input, path, FALSE);
  Join(out, dir, L"out.bmp");
  Check(brighten(path, out, 120, 100, 80) == 999 && SameContents(out, expected),
        "input named with a fullwidth solidus is that file");
  Join(out, dir, L"a\uff0f" L"c.bmp");
  Join(path, dir, L"a\\c.bmp");
  /* Besides matching expected, a\c.bmp must not exist, which shows the output did not go into
     folder "a". */
  Check(brighten(input, out, 120, 100, 80) == 999 && SameContents(out, expected) && !Exists(path),
        "output named with a fullwidth solidus is that file");
}

static void CheckLongPaths(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                           const wchar_t* other, const wchar_t* expected) {
  static const wchar_t kPart[] =
      L"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv";
  wchar_t base[kLongPath];
  wchar_t deep[kLongPath];     /* absolute, over MAX_PATH */
  wchar_t verbatim[kLongPath]; /* the same with \\?\, for the host's own calls */
  wchar_t in[kLongPath], out[kLongPath], path[kLongPath], saved[kLongPath];
  GetFullPathNameW(folder, kLongPath, base, NULL);
  swprintf(deep, kLongPath, L"%ls\\long", base);
  swprintf(verbatim, kLongPath, L"\\\\?\\%ls", deep);
  CreateDirectoryW(verbatim, NULL);
  for (int i = 0; i < 3; ++i) {
    wcscat(deep, L"\\");
    wcscat(deep, kPart);
    /* verbatim is rebuilt at each level, so after the loop it names the deepest folder, matching
       deep. */
    swprintf(verbatim, kLongPath, L"\\\\?\\%ls", deep);
    CreateDirectoryW(verbatim, NULL);
  }
  swprintf(in, kLongPath, L"%ls\\in.bmp", verbatim);
  CopyFileW(input, in, FALSE);
  swprintf(in, kLongPath, L"%ls\\in.bmp", deep);
  swprintf(out, kLongPath, L"%ls\\out.bmp", deep);
  swprintf(path, kLongPath, L"%ls\\out.bmp", verbatim);
  Check(wcslen(out) > MAX_PATH && brighten(in, out, 120, 100, 80) == 999 && SameContents(path, expected),
        "absolute paths over MAX_PATH");
  /* The same call again finds out.bmp already there, so this check covers replacing an existing
     long target. */
  Check(brighten(in, out, 120, 100, 80) == 999 && SameContents(path, expected),
        "an existing target over MAX_PATH is replaced");

  /* Relative to a short current folder, long once resolved. */
  GetCurrentDirectoryW(kLongPath, saved);
  /* The current folder, base\long, is short. The relative names below reach past MAX_PATH only
     once they are joined to it. */
  swprintf(path, kLongPath, L"%ls\\long", base);
  SetCurrentDirectoryW(path);
  swprintf(in, kLongPath, L"%ls\\%ls\\%ls\\in.bmp", kPart, kPart, kPart);
  swprintf(out, kLongPath, L"%ls\\%ls\\%ls\\relative.bmp", kPart, kPart, kPart);
  const int32_t relative = brighten(in, out, 120, 100, 80);
  /* The working folder is restored before the result is checked, so later relative paths and
     Entries work as before. */
  SetCurrentDirectoryW(saved);
  swprintf(path, kLongPath, L"%ls\\relative.bmp", verbatim);
  Check(relative == 999 && SameContents(path, expected), "relative paths over MAX_PATH");

  /* Failures leave nothing behind. */
  swprintf(in, kLongPath, L"%ls\\in.bmp", deep);
  swprintf(path, kLongPath, L"%ls\\read-only.bmp", verbatim);
  CopyFileW(other, path, FALSE);
  /* The target holds the other content and is marked read-only. A result of 1 with the bytes
     unchanged shows the DLL neither wrote nor replaced it. */
  SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY);
  swprintf(out, kLongPath, L"%ls\\read-only.bmp", deep);
  Check(brighten(in, out, 120, 100, 80) == 1 && SameContents(path, other),
        "a read-only target over MAX_PATH: 1, unchanged");
  /* The read-only attribute is cleared again so the file does not keep it for later steps or runs. */
  SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
  swprintf(path, kLongPath, L"%ls\\text.bmp", verbatim);
  WriteText(path, "not a bitmap");
  swprintf(in, kLongPath, L"%ls\\text.bmp", deep);
  swprintf(out, kLongPath, L"%ls\\never.bmp", deep);
  Check(brighten(in, out, 120, 100, 80) == 1 && !Exists(out), "a refused input over MAX_PATH: 1, no output");
  /* Only the deepest folder is searched, because all the long-path files were made there. */
  Check(Entries(verbatim, 1) == 0, "no temporary left beside paths over MAX_PATH");
}

/* Reserved device names take the output as "wb" would write it: directly,
 * whatever folder or extension they are given with. */
static void CheckDeviceOutputs(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input) {
  wchar_t dir[MAX_PATH];
  wchar_t inFolder[MAX_PATH];
  wchar_t saved[MAX_PATH];
  Join(dir, folder, L"devices");
  CreateDirectoryW(dir, NULL);
  Join(inFolder, dir, L"nul.bmp");
  /* The last entry is an absolute path to "nul.bmp" inside the devices folder, covering a device
     name given together with a folder. */
  const wchar_t* const outputs[] = {L"NUL", L"nul", L"nul.bmp", L"Nul.txt", L"CON", L"con.bmp", inFolder};
  GetCurrentDirectoryW(MAX_PATH, saved);
  /* The relative device names are opened with dir as the working folder, so the probe and the DLL
     resolve them in the same place. */
  SetCurrentDirectoryW(dir);
  for (size_t i = 0; i < sizeof outputs / sizeof outputs[0]; ++i) {
    FILE* probe = _wfopen(outputs[i], L"wb");
    /* The expected result comes from the C runtime itself: 999 where "wb" opens the name, 1 where
       it does not. */
    const int32_t expected = probe != NULL ? 999 : 1;
    if (probe != NULL) fclose(probe);
    char what[160];
    /* The absolute entry is labelled "FOLDER\\nul.bmp", so the printed line does not depend on
       OUTDIR. */
    snprintf(what, sizeof what, "output %ls as \"wb\" would: %d", i + 1 == sizeof outputs / sizeof outputs[0]
                                                                       ? L"FOLDER\\nul.bmp" : outputs[i],
             (int)expected);
    Check(brighten(input, outputs[i], 120, 100, 80) == expected, what);
  }
  SetCurrentDirectoryW(saved);
  /* Both the probes and the DLL opened these names. An empty folder therefore shows that no name
     became a regular file and that no temporary was left. */
  Check(Entries(dir, 0) == 0, "device outputs make no file and no temporary");
}

typedef struct {
  BrightnessFunction brighten;
  const wchar_t* input;
  const wchar_t* output;
  int32_t result;
} Call;

static DWORD WINAPI RunCall(void* argument) {
  Call* call = argument;
  /* The fixed percentages 120, 100 and 80 match the main run, though for these inputs only the
     result code is checked. */
  call->result = call->brighten(call->input, call->output, 120, 100, 80);
  return 0;
}

/* Runs the call on another thread; 0 when it has not returned in time. */
static int ReturnsWithin(Call* call, DWORD milliseconds) {
  /* When the wait times out, the handle is closed but the thread keeps running. This is why the
     Call must outlive this function. */
  HANDLE thread = CreateThread(NULL, 0, RunCall, call, 0, NULL);
  const int returned = thread != NULL && WaitForSingleObject(thread, milliseconds) == WAIT_OBJECT_0;
  if (thread != NULL) CloseHandle(thread);
  return returned;
}

/* A device or pipe as input is refused at once: reading one could wait forever. */
static void CheckDeviceInputs(BrightnessFunction brighten, const wchar_t* folder) {
  /* Results start at 0, so a call that has not finished reads as neither success nor failure. */
  static Call calls[5]; /* static: a call that hangs may still write its result */
  wchar_t pipe[64];
  wchar_t out[MAX_PATH];
  /* The process id in the pipe name keeps two hosts running at once from sharing a pipe. */
  swprintf(pipe, 64, L"\\\\.\\pipe\\quindle-host-%lu", GetCurrentProcessId());
  /* The server end only writes and never sends anything. A client that tried to read would block,
     so only an immediate refusal returns within the wait. */
  HANDLE server = CreateNamedPipeW(pipe, PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, NULL);
  Join(out, folder, L"from-device.bmp");
  /* Each call writes to the same output path, so !Exists(out) also shows that no earlier call in
     the loop made it. */
  const wchar_t* const inputs[] = {L"COM1", L"nul.bmp", L"CON", L"CONIN$", pipe};
  const char* const labels[] = {"COM1", "nul.bmp", "CON", "CONIN$", "a named pipe"};
  for (int i = 0; i < 5; ++i) {
    Call* call = &calls[i];
    call->brighten = brighten;
    call->input = inputs[i];
    call->output = out;
    call->result = 0;
    char what[96];
    snprintf(what, sizeof what, "input %s refused at once", labels[i]);
    /* Each call gets 10000 ms. A timeout, a result other than 1, or an output file fails that
       line. */
    Check(ReturnsWithin(call, 10000) && call->result == 1 && !Exists(out), what);
  }
  if (server != INVALID_HANDLE_VALUE) CloseHandle(server);
}

/* A target another program holds open without delete sharing cannot be
 * replaced; it is written in place, as "wb" would, or left as it was. */
static void CheckHeldTargets(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                             const wchar_t* other, const wchar_t* expected) {
  wchar_t dir[MAX_PATH];
  wchar_t target[MAX_PATH];
  wchar_t link[MAX_PATH];
  Join(dir, folder, L"held");
  CreateDirectoryW(dir, NULL);

  Join(target, dir, L"larger.bmp");
  CopyFileW(other, target, FALSE);
  /* The holder shares read and write but not delete. The target can be written through but not
     renamed over or removed, so only an in-place write can succeed. */
  HANDLE holder = CreateFileW(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  /* The check reads through the holder's own handle, which sees whatever the DLL left in that same
     file, including a cut to the new length. */
  Check(brighten(input, target, 120, 100, 80) == 999 && HandleHolds(holder, expected),
        "a held larger target is written in place and cut");
  CloseHandle(holder);

  Join(target, dir, L"smaller.bmp");
  /* A 3-byte file shorter than any bitmap, so writing in place must extend it. */
  WriteText(target, "old");
  holder = CreateFileW(target, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
  Check(brighten(input, target, 120, 100, 80) == 999 && HandleHolds(holder, expected),
        "a held smaller target is written in place and grown");
  CloseHandle(holder);

  Join(target, dir, L"exclusive.bmp");
  CopyFileW(other, target, FALSE);
  /* Sharing only read keeps the DLL from opening the file for writing. A result of 1, with the
     holder still seeing the other content, shows nothing was changed. */
  holder = CreateFileW(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  Check(brighten(input, target, 120, 100, 80) == 1 && HandleHolds(holder, other),
        "a target held against writing: 1, unchanged");
  CloseHandle(holder);

  Join(target, dir, L"linked.bmp");
  Join(link, dir, L"link.bmp");
  CopyFileW(other, target, FALSE);
  /* Both names share one file's data. Checking through link.bmp shows the bytes were written into
     that file rather than into a new file swapped in under target's name. */
  CreateHardLinkW(link, target, NULL);
  Check(brighten(input, target, 120, 100, 80) == 999 && SameContents(link, expected),
        "a hard-linked target is written in place, both names kept");
  Check(Entries(dir, 1) == 0, "no temporary left beside held targets");
}

/* A symbolic link the test script made (Wine cannot make one): the file it
 * names takes the output; the script checks that the link stays a link. */
static void CheckLink(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                      const wchar_t* expected) {
  wchar_t dir[MAX_PATH];
  wchar_t link[MAX_PATH];
  wchar_t named[MAX_PATH];
  Join(dir, folder, L"links");
  Join(link, dir, L"link.bmp");
  Join(named, dir, L"named.bmp");
  /* Exists(link) comes first, so a missing link fails the check before the DLL is called. */
  Check(Exists(link) && brighten(input, link, 120, 100, 80) == 999 && SameContents(named, expected) &&
            Entries(dir, 1) == 0,
        "a target behind a symbolic link: the file it names replaced");
}

static void CheckPaths(BrightnessFunction brighten, const wchar_t* folder, const wchar_t* input,
                       const wchar_t* other, const wchar_t* expected) {
  /* Each check runs on the first input, with the last input as the other content, against the
     output wmain wrote for the first input. */
  CheckScripts(brighten, folder, input, expected);
  CheckSolidus(brighten, folder, input, other, expected);
  CheckLongPaths(brighten, folder, input, other, expected);
  CheckDeviceOutputs(brighten, folder, input);
  CheckDeviceInputs(brighten, folder);
  CheckHeldTargets(brighten, folder, input, other, expected);
  CheckLink(brighten, folder, input, expected);
}

int wmain(int argc, wchar_t** argv) {
  /* At least two inputs are needed: the first is brightened and the last serves as other content
     in the path checks. */
  if (argc < 4) {
    fprintf(stderr, "usage: host.exe OUTDIR INPUT INPUT...\n");
    return 2;
  }
  const wchar_t* folder = argv[1];
  /* The plain name is loaded through the normal DLL search order. */
  HMODULE module = LoadLibraryW(L"QuindleBMPBrightnessRGB.dll");
  Check(module != NULL, "LoadLibraryW");
  if (module == NULL) {
    printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }
  BrightnessFunction byName = (BrightnessFunction)(void*)GetProcAddress(module, "BMPBrightnessRGB");
  /* MAKEINTRESOURCEA(1) asks for ordinal 1. Only a non-NULL export by name that equals this
     pointer passes. */
  BrightnessFunction byOrdinal = (BrightnessFunction)(void*)GetProcAddress(module, MAKEINTRESOURCEA(1));
  Check(byName != NULL, "export BMPBrightnessRGB by name");
  Check(byName != NULL && byName == byOrdinal, "export ordinal 1 is the same function");
  /* The comparison is case-sensitive, so the stored name must match this exact spelling. */
  Check(strcmp(ExportDirectoryName(module), "QUINDLEBMPBRIGHTNESSRGB.dll") == 0,
        "export directory named QUINDLEBMPBRIGHTNESSRGB.dll");
  /* The version record is checked even when the export is missing, so its lines still print before
     the early return. */
  CheckVersionRecord(module);
  if (byName == NULL) {
    printf("%d passed, %d failed\n", passed, failed);
    return 1;
  }

  for (int i = 2; i < argc; ++i) {
    wchar_t output[MAX_PATH];
    char what[160];
    /* Each input goes to OUTDIR under its base name. Two inputs with the same base name write the
       same output. */
    Join(output, folder, BaseName(argv[i]));
    snprintf(what, sizeof what, "brighten %ls", BaseName(argv[i]));
    Check(byName(argv[i], output, 120, 100, 80) == 999, what);
  }

  wchar_t path[MAX_PATH];
  wchar_t other[MAX_PATH];
  /* A name the code page (1252) can represent. */
  Join(path, folder, L"caf\u00e9-entr\u00e9e.bmp");
  Join(other, folder, L"caf\u00e9-sortie.bmp");
  CopyFileW(argv[2], path, FALSE);
  Check(byName(path, other, 120, 100, 80) == 999 && Exists(other), "name within the code page works");
  /* The output may name the input, and may replace an existing file. */
  Join(path, folder, L"same.bmp");
  CopyFileW(argv[2], path, FALSE);
  /* Input and output name the same file, so the input must be fully read before it is replaced. */
  Check(byName(path, path, 120, 100, 80) == 999, "output naming the input is replaced");
  Join(other, folder, L"twice.bmp");
  /* The first call writes twice.bmp at 50 % per channel, and the second must replace it. */
  Check(byName(argv[2], other, 50, 50, 50) == 999 && byName(argv[2], other, 120, 100, 80) == 999,
        "an existing output is replaced");
  /* Each null path must be refused with 1 on its own. */
  Check(byName(NULL, other, 100, 100, 100) == 1 && byName(argv[2], NULL, 100, 100, 100) == 1,
        "null paths give 1");

  /* The output of the first input, against which the checks below compare. */
  wchar_t expected[MAX_PATH];
  /* This is the file the loop above wrote for the first input. Every path check compares against
     it. */
  Join(expected, folder, BaseName(argv[2]));
  CheckPaths(byName, folder, argv[2], argv[argc - 1], expected);

  FreeLibrary(module);
  printf("%d passed, %d failed\n", passed, failed);
  /* The exit code is 0 only when no check failed, and 1 otherwise. The usage error uses 2. */
  return failed == 0 ? 0 : 1;
}
