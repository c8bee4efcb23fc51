// A Windows program that holds a file open as another program (a spreadsheet, a viewer) does,
// for the end-to-end tests of a result held open:
//   hold_open FILE MARKER [SHARING]
// opens FILE for reading and writing, sharing it as SHARING says (any of the letters r, w and d
// for reading, writing and deleting; with none, or "-", it shares nothing), creates MARKER, and
// closes FILE once MARKER is gone (after 60 s at the latest).
#include <windows.h>

#include <cstring>

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) return 2;
  DWORD sharing = 0;
  if (argc == 4) {
    if (std::strchr(argv[3], 'r') != nullptr) sharing |= FILE_SHARE_READ;
    if (std::strchr(argv[3], 'w') != nullptr) sharing |= FILE_SHARE_WRITE;
    if (std::strchr(argv[3], 'd') != nullptr) sharing |= FILE_SHARE_DELETE;
  }
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return 1;
  const HANDLE marker = CreateFileA(argv[2], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return 1;
  CloseHandle(marker);
  for (int wait = 0; wait < 3000 && GetFileAttributesA(argv[2]) != INVALID_FILE_ATTRIBUTES;
       ++wait) {
    Sleep(20);
  }
  CloseHandle(held);
  return 0;
}
