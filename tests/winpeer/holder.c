/* holder: a Windows console program that holds files the way the suite's
 * table engine does, so that tests can check what our program does beside it.
 *
 *   holder [--seconds N] [--lock OFFSET:LENGTH] [--shared | --exclusive-write] FILE...
 *
 * Each FILE is opened as it exists (never created). Options apply to the
 * files named after them:
 *   --shared           read and write access, sharing read and write (the
 *                      engine's way; the default)
 *   --exclusive-write  write access, shared with nobody (an editor saving)
 *   --lock OFF:LEN     also lock LEN bytes from OFF exclusively (LockFileEx);
 *                      "--lock none" stops locking the files after it
 *   --seconds N        hold for at most N seconds (default: until standard
 *                      input closes)
 *
 * Prints "holding" on standard output once every file is open and locked,
 * then holds until standard input reaches its end or the time is up, and
 * exits with 0. A file that cannot be opened or locked prints
 * "error <code> <what> <file>" and exits with 2; bad usage exits with 64.
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#define MAX_FILES 64

static DWORD WINAPI ReadUntilEnd(LPVOID unused) {
  char buffer[256];
  DWORD got = 0;
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  (void)unused;
  while (ReadFile(in, buffer, sizeof buffer, &got, NULL) && got > 0) {
  }
  return 0;
}

static int Usage(void) {
  fprintf(stdout, "usage: holder [--seconds N] [--lock OFF:LEN|none] [--shared|--exclusive-write] FILE...\n");
  fflush(stdout);
  return 64;
}

static int Fail(const char* what, const wchar_t* file) {
  fprintf(stdout, "error %lu %s %ls\n", (unsigned long)GetLastError(), what, file);
  fflush(stdout);
  return 2;
}

int wmain(int argc, wchar_t** argv) {
  HANDLE held[MAX_FILES];
  int heldCount = 0;
  DWORD waitMs = INFINITE;
  int exclusiveWrite = 0;
  int locking = 0;
  unsigned long long lockOffset = 0;
  unsigned long long lockLength = 0;
  int i;

  for (i = 1; i < argc; ++i) {
    const wchar_t* arg = argv[i];
    if (wcscmp(arg, L"--seconds") == 0 && i + 1 < argc) {
      waitMs = (DWORD)(wcstoul(argv[++i], NULL, 10) * 1000UL);
    } else if (wcscmp(arg, L"--shared") == 0) {
      exclusiveWrite = 0;
    } else if (wcscmp(arg, L"--exclusive-write") == 0) {
      exclusiveWrite = 1;
    } else if (wcscmp(arg, L"--lock") == 0 && i + 1 < argc) {
      const wchar_t* range = argv[++i];
      wchar_t* end = NULL;
      if (wcscmp(range, L"none") == 0) {
        locking = 0;
        continue;
      }
      lockOffset = wcstoull(range, &end, 0);
      if (*end != L':') return Usage();
      lockLength = wcstoull(end + 1, &end, 0);
      if (*end != L'\0' || lockLength == 0) return Usage();
      locking = 1;
    } else if (arg[0] == L'-' && arg[1] == L'-') {
      return Usage();
    } else {
      HANDLE file;
      if (heldCount == MAX_FILES) return Usage();
      file = CreateFileW(arg, exclusiveWrite ? GENERIC_WRITE : GENERIC_READ | GENERIC_WRITE,
                         exclusiveWrite ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, NULL);
      if (file == INVALID_HANDLE_VALUE) return Fail("open", arg);
      if (locking) {
        OVERLAPPED where;
        ZeroMemory(&where, sizeof where);
        where.Offset = (DWORD)(lockOffset & 0xFFFFFFFFu);
        where.OffsetHigh = (DWORD)(lockOffset >> 32);
        if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                        (DWORD)(lockLength & 0xFFFFFFFFu), (DWORD)(lockLength >> 32), &where)) {
          return Fail("lock", arg);
        }
      }
      held[heldCount++] = file;
    }
  }
  if (heldCount == 0) return Usage();

  fprintf(stdout, "holding\n");
  fflush(stdout);

  {
    HANDLE reader = CreateThread(NULL, 0, ReadUntilEnd, NULL, 0, NULL);
    if (reader == NULL) {
      Sleep(waitMs);
    } else {
      WaitForSingleObject(reader, waitMs);
    }
  }
  for (i = 0; i < heldCount; ++i) CloseHandle(held[i]);
  return 0;
}
