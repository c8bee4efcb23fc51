// A Windows program that holds a file open as a spreadsheet does, sharing it with no one, for
// the end-to-end test of a result held open:
//   hold_open FILE MARKER
// opens FILE, creates MARKER, and closes FILE once MARKER is gone (after 60 s at the latest).
#include <windows.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const HANDLE held = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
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
