/* probe: asks the Windows-compatible layer how a Windows program sees
 * drives, paths, files and settings files, so that tests can hold our own
 * layer against it.
 *
 *   probe REQUESTS
 *
 * Reads the file REQUESTS (a Windows name): requests one a line, UTF-8,
 * fields separated by tabs: a verb, then its arguments. Answers each with
 * exactly one line on standard output, UTF-8, fields separated by tabs. A
 * failed call answers "!" followed by the system's error code in decimal.
 * Exits with 0, or with 2 when REQUESTS cannot be read.
 *
 *   drives                 the logical-drive mask, decimal
 *   drive   X              type, then volume label, then 1 or 0 for whether
 *                          "X:\" exists as a folder, then the volume flags
 *                          in hexadecimal (label and flags "!code" when the
 *                          volume cannot be read)
 *   remote  X              the remote name of network drive "X:"
 *   cd      PATH           sets the current directory; answers the current
 *                          directory afterwards (after "!code" on failure)
 *   pwd                    the current directory
 *   full    NAME           the full path name
 *   attr    NAME           the attributes, hexadecimal
 *   find    NAME           the first match's stored name and attributes
 *   list    DIR            the names in DIR that FindFirstFile/FindNextFile
 *                          give for DIR\*, each with its attributes, sorted
 *                          by name, "." and ".." left out
 *   open    NAME MODE      opens and closes: MODE "r" reads with read
 *                          sharing, existing files only; "w" creates anew
 *                          for reading and writing without sharing; "rw"
 *                          opens an existing file for reading and writing
 *                          with read and write sharing. Answers 0 or "!code"
 *   ini     FILE SEC KEY   GetPrivateProfileString's value ("!none" when
 *                          the key is missing)
 *   section FILE SEC       GetPrivateProfileSection's entries, one field each
 *   acp                    the ANSI code page
 *   decode                 the UTF-16 units (hexadecimal) that the ANSI code
 *                          page gives for the bytes 0x00 to 0xFF
 *   encode  TEXT           the ANSI bytes (hexadecimal) of TEXT
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#define MAX_FIELDS 8
#define BIG 32768

static HANDLE out;

static void put_bytes(const char *bytes, int size) {
  DWORD written;
  WriteFile(out, bytes, (DWORD)size, &written, NULL);
}

static void put_ascii(const char *text) { put_bytes(text, (int)strlen(text)); }

static void put_wide(const WCHAR *text, int length) {
  static char buffer[BIG * 3];
  if (length < 0) length = (int)wcslen(text);
  if (length == 0) return;
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, buffer, sizeof buffer, NULL, NULL);
  put_bytes(buffer, size);
}

static void put_tab(void) { put_ascii("\t"); }
static void put_end(void) { put_ascii("\n"); }

static void put_error(DWORD code) {
  char text[32];
  sprintf(text, "!%lu", (unsigned long)code);
  put_ascii(text);
}

static void put_hex(unsigned long value) {
  char text[32];
  sprintf(text, "%lx", value);
  put_ascii(text);
}

static void put_number(unsigned long value) {
  char text[32];
  sprintf(text, "%lu", value);
  put_ascii(text);
}

static void do_drive(const WCHAR *letter) {
  WCHAR root[4] = {letter[0], L':', L'\\', 0};
  WCHAR label[MAX_PATH + 1];
  DWORD flags = 0;
  put_number(GetDriveTypeW(root));
  put_tab();
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS);
  BOOL ok = GetVolumeInformationW(root, label, MAX_PATH + 1, NULL, NULL, &flags, NULL, 0);
  DWORD error = GetLastError();
  SetErrorMode(previous);
  if (ok) put_wide(label, -1); else put_error(error);
  put_tab();
  DWORD attributes = GetFileAttributesW(root);
  put_ascii(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) ? "1" : "0");
  put_tab();
  if (ok) put_hex(flags); else put_error(error);
}

/* mpr is loaded when asked for, so that the program links with the
 * compiler's default libraries alone. */
typedef DWORD(WINAPI *GetConnection)(LPCWSTR, LPWSTR, LPDWORD);

static void do_remote(const WCHAR *letter) {
  WCHAR local[3] = {letter[0], L':', 0};
  WCHAR remote[MAX_PATH + 1];
  DWORD size = MAX_PATH + 1;
  HMODULE mpr = LoadLibraryW(L"mpr.dll");
  GetConnection get = mpr ? (GetConnection)(void (*)(void))GetProcAddress(mpr, "WNetGetConnectionW") : NULL;
  if (get == NULL) {
    put_error(GetLastError());
    return;
  }
  DWORD result = get(local, remote, &size);
  if (result == NO_ERROR) put_wide(remote, -1); else put_error(result);
}

static void put_current(void) {
  static WCHAR buffer[BIG];
  DWORD length = GetCurrentDirectoryW(BIG, buffer);
  if (length == 0) put_error(GetLastError()); else put_wide(buffer, (int)length);
}

static void do_full(const WCHAR *name) {
  static WCHAR buffer[BIG];
  DWORD length = GetFullPathNameW(name, BIG, buffer, NULL);
  if (length == 0) put_error(GetLastError()); else put_wide(buffer, (int)length);
}

static void do_attr(const WCHAR *name) {
  DWORD attributes = GetFileAttributesW(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) put_error(GetLastError()); else put_hex(attributes);
}

static void do_find(const WCHAR *name) {
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW(name, &data);
  if (find == INVALID_HANDLE_VALUE) {
    put_error(GetLastError());
    return;
  }
  put_wide(data.cFileName, -1);
  put_tab();
  put_hex(data.dwFileAttributes);
  FindClose(find);
}

typedef struct {
  WCHAR name[MAX_PATH];
  DWORD attributes;
} Entry;

static int compare_entries(const void *a, const void *b) {
  return wcscmp(((const Entry *)a)->name, ((const Entry *)b)->name);
}

static void do_list(const WCHAR *dir) {
  static WCHAR pattern[BIG];
  static Entry entries[4096];
  int count = 0;
  WIN32_FIND_DATAW data;
  _snwprintf(pattern, BIG, L"%ls\\*", dir);
  HANDLE find = FindFirstFileW(pattern, &data);
  if (find == INVALID_HANDLE_VALUE) {
    put_error(GetLastError());
    return;
  }
  do {
    if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) continue;
    if (count == 4096) break;
    wcsncpy(entries[count].name, data.cFileName, MAX_PATH - 1);
    entries[count].name[MAX_PATH - 1] = 0;
    entries[count].attributes = data.dwFileAttributes;
    ++count;
  } while (FindNextFileW(find, &data));
  FindClose(find);
  qsort(entries, (size_t)count, sizeof entries[0], compare_entries);
  for (int i = 0; i < count; ++i) {
    if (i > 0) put_tab();
    put_wide(entries[i].name, -1);
    put_ascii(":");
    put_hex(entries[i].attributes);
  }
}

static HANDLE open_as(const WCHAR *name, const WCHAR *mode) {
  if (wcscmp(mode, L"w") == 0) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, NULL);
  }
  if (wcscmp(mode, L"rw") == 0) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
  }
  return CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, NULL);
}

static void do_open(const WCHAR *name, const WCHAR *mode) {
  HANDLE file = open_as(name, mode);
  if (file == INVALID_HANDLE_VALUE) {
    put_error(GetLastError());
    return;
  }
  CloseHandle(file);
  put_ascii("0");
}

static void do_ini(const WCHAR *file, const WCHAR *section, const WCHAR *key) {
  static WCHAR value[BIG];
  const WCHAR *missing = L"\x01missing\x01";
  GetPrivateProfileStringW(section, key, missing, value, BIG, file);
  if (wcscmp(value, missing) == 0) put_ascii("!none"); else put_wide(value, -1);
}

static void do_section(const WCHAR *file, const WCHAR *section) {
  static WCHAR entries[BIG];
  DWORD length = GetPrivateProfileSectionW(section, entries, BIG, file);
  const WCHAR *entry = entries;
  int first = 1;
  while (entry < entries + length && *entry != 0) {
    if (!first) put_tab();
    first = 0;
    put_wide(entry, -1);
    entry += wcslen(entry) + 1;
  }
}

static void do_decode(void) {
  for (int byte = 0; byte < 256; ++byte) {
    char in = (char)byte;
    WCHAR unit = 0;
    if (byte > 0) put_tab();
    if (MultiByteToWideChar(CP_ACP, 0, &in, 1, &unit, 1) == 1) put_hex(unit); else put_ascii("-");
  }
}

static void do_encode(const WCHAR *text) {
  static char bytes[BIG];
  int size = WideCharToMultiByte(CP_ACP, 0, text, (int)wcslen(text), bytes, sizeof bytes, NULL, NULL);
  for (int i = 0; i < size; ++i) {
    char hex[4];
    sprintf(hex, "%02x", (unsigned char)bytes[i]);
    put_ascii(hex);
  }
}

static void answer(WCHAR **field, int count) {
  const WCHAR *verb = field[0];
  const WCHAR *a = count > 1 ? field[1] : L"";
  const WCHAR *b = count > 2 ? field[2] : L"";
  const WCHAR *c = count > 3 ? field[3] : L"";
  if (wcscmp(verb, L"drives") == 0) put_number(GetLogicalDrives());
  else if (wcscmp(verb, L"drive") == 0) do_drive(a);
  else if (wcscmp(verb, L"remote") == 0) do_remote(a);
  else if (wcscmp(verb, L"cd") == 0) {
    if (!SetCurrentDirectoryW(a)) {
      put_error(GetLastError());
      put_tab();
    }
    put_current();
  } else if (wcscmp(verb, L"pwd") == 0) put_current();
  else if (wcscmp(verb, L"full") == 0) do_full(a);
  else if (wcscmp(verb, L"attr") == 0) do_attr(a);
  else if (wcscmp(verb, L"find") == 0) do_find(a);
  else if (wcscmp(verb, L"list") == 0) do_list(a);
  else if (wcscmp(verb, L"open") == 0) do_open(a, b);
  else if (wcscmp(verb, L"ini") == 0) do_ini(a, b, c);
  else if (wcscmp(verb, L"section") == 0) do_section(a, b);
  else if (wcscmp(verb, L"acp") == 0) put_number(GetACP());
  else if (wcscmp(verb, L"decode") == 0) do_decode();
  else if (wcscmp(verb, L"encode") == 0) do_encode(a);
  else put_ascii("?unknown verb");
  put_end();
}

/* Splits one request line (UTF-16, no line end) at its tabs in place. */
static int split(WCHAR *line, WCHAR **field) {
  int count = 0;
  field[count++] = line;
  for (WCHAR *p = line; *p != 0; ++p) {
    if (*p == L'\t' && count < MAX_FIELDS) {
      *p = 0;
      field[count++] = p + 1;
    }
  }
  return count;
}

int wmain(int argc, WCHAR **argv) {
  static char bytes[1 << 20];
  static WCHAR wide[BIG];
  DWORD size = 0;
  out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (argc != 2) {
    put_ascii("usage: probe REQUESTS\n");
    return 2;
  }
  HANDLE requests = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
  if (requests == INVALID_HANDLE_VALUE || !ReadFile(requests, bytes, sizeof bytes - 1, &size, NULL)) {
    put_ascii("cannot read the requests\n");
    return 2;
  }
  CloseHandle(requests);
  SetErrorMode(0);
  DWORD start = 0;
  for (DWORD i = 0; i < size; ++i) {
    if (bytes[i] != '\n') continue;
    DWORD end = i;
    if (end > start && bytes[end - 1] == '\r') --end;
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes + start, (int)(end - start), wide, BIG - 1);
    wide[length] = 0;
    start = i + 1;
    if (length == 0) {
      put_end();
      continue;
    }
    WCHAR *field[MAX_FIELDS];
    answer(field, split(wide, field));
  }
  return 0;
}
