#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "failure/failure.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"
#include "platform/windows_text.h"
#include "record/pairing.h"

namespace tarnwick {
namespace {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string Utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

// The same words as the POSIX build gives for the same causes.
std::string Reason(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return "no such file or directory";
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "the file is in use by another program";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "no space left on device";
    case ERROR_WRITE_PROTECT:
      return "read-only file system";
    default:
      return "windows error " + std::to_string(error);
  }
}

HANDLE Native(FileHandle file) { return reinterpret_cast<HANDLE>(file.native); }
FileHandle Wrap(HANDLE handle) { return FileHandle{reinterpret_cast<std::intptr_t>(handle)}; }

bool IsFolder(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

std::wstring WindowsFilePath(std::string_view path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return wide;
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return wide;
  std::wstring full(size, L'\0');
  const DWORD written = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (written == 0 || written >= size) return wide;
  full.resize(written);
  return ExtendedLengthPath(full);
}

CommandLine ReadCommandLine(int, char**) {
  // The one command-line text, less the program's own name, which may be quoted.
  std::wstring_view line = GetCommandLineW();
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    const std::size_t close = line.find(L'"', 1);
    at = close == std::wstring_view::npos ? line.size() : close + 1;
  } else {
    while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
  }
  CommandLine commandLine;
  commandLine.text = Utf8(line.substr(at));
  commandLine.arguments = SplitWindowsCommandLine(commandLine.text);
  return commandLine;
}

std::string UsageText() {
  return "usage: Tarnwick.exe filename.s4p\n"
         "Drop one or more .s4p files on Tarnwick.exe or on a shortcut to it: each gets a .csv "
         "file beside it.\n"
         "In a shortcut's target or a console, before the names:\n"
         "--ports A,B,C,D: " +
         PortsExplained() + "\n--params LIST: " + std::string(kParamsMeaning) +
         "\n--phase: " + std::string(kPhaseMeaning);
}

std::string_view SwitchPlace() {
  return "; in Tarnwick.exe, give it in a shortcut's target or a console";
}

bool IsUsageSwitch(std::string_view argument) {
  return argument == "/?" || argument == "-?" || argument == "-h" || argument == "--help";
}

namespace {

// Where a standard stream goes: nowhere (a drop, a shortcut, Send To), to a console, or
// elsewhere: a file, a pipe or the null device that a batch file or a scheduled task redirects
// it to.
enum class Stream { kNone, kConsole, kRedirected };

Stream StreamOf(HANDLE stream) {
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE ||
      GetFileType(stream) == FILE_TYPE_UNKNOWN) {
    return Stream::kNone;
  }
  DWORD mode = 0;
  return GetConsoleMode(stream, &mode) ? Stream::kConsole : Stream::kRedirected;
}

// Writes `text` and a line end on a standard stream where there is one, each line ending in
// CR LF. A double click has none.
void WriteLines(DWORD which, const std::string& text) {
  const HANDLE errors = GetStdHandle(which);
  const Stream stream = StreamOf(errors);
  if (stream == Stream::kNone) return;
  std::string line;
  for (const char c : text) {
    if (c == '\n') line += '\r';
    line += c;
  }
  line += "\r\n";
  DWORD written = 0;
  if (stream == Stream::kConsole) {
    // A console shows UTF-8 bytes in its own code page; as UTF-16 every name shows rightly.
    const std::wstring wide = Wide(line);
    WriteConsoleW(errors, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  WriteFile(errors, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Writes a line on standard error where there is one: a batch file that redirects it, or a
// console.
void WriteError(const std::string& text) { WriteLines(STD_ERROR_HANDLE, text); }

// The system's own DLL `name` (such as L"user32.dll"), never a copy beside the program or in the
// current folder. Where LoadLibraryExW takes LOAD_LIBRARY_SEARCH_SYSTEM32 (Windows 8 on, and
// Windows 7 with update KB2533623, which also brings AddDllDirectory), by that flag; elsewhere,
// where the flag makes the call fail, by its full path in the system folder.
HMODULE LoadSystemLibrary(std::wstring_view name) {
  const std::wstring file(name);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 != nullptr && GetProcAddress(kernel32, "AddDllDirectory") != nullptr) {
    return LoadLibraryExW(file.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  wchar_t folder[MAX_PATH];
  const UINT size = GetSystemDirectoryW(folder, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, size) + L"\\" + file;
  return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// The function `name` of `library`, as type T; null where it has none.
template <typename T>
T Function(HMODULE library, const char* name) {
  return library == nullptr
             ? nullptr
             : reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(library, name)));
}

// The room of a box's text on this screen: measured in the pixels of the font a message box
// uses (the message font of the non-client metrics), as wide as the narrowest message box
// shows a line unwrapped (Wine's, whose text is 176 dialog units of that font wide; Windows
// wraps later), and as many lines as the work area of the primary monitor, where a box without
// an owner opens, holds below the title bar and above the button. The lines counted when
// anything of it cannot be had.
BoxRoom MeasuredRoom(HMODULE user32, HMODULE gdi32, HDC& context, HFONT& font) {
  BoxRoom room;
  const auto parameters =
      Function<BOOL(WINAPI*)(UINT, UINT, PVOID, UINT)>(user32, "SystemParametersInfoW");
  const auto metric = Function<int(WINAPI*)(int)>(user32, "GetSystemMetrics");
  const auto monitorFromPoint =
      Function<HMONITOR(WINAPI*)(POINT, DWORD)>(user32, "MonitorFromPoint");
  const auto monitorInfo =
      Function<BOOL(WINAPI*)(HMONITOR, LPMONITORINFO)>(user32, "GetMonitorInfoW");
  const auto createFont = Function<HFONT(WINAPI*)(const LOGFONTW*)>(gdi32, "CreateFontIndirectW");
  const auto createContext = Function<HDC(WINAPI*)(HDC)>(gdi32, "CreateCompatibleDC");
  const auto select = Function<HGDIOBJ(WINAPI*)(HDC, HGDIOBJ)>(gdi32, "SelectObject");
  const auto textMetrics = Function<BOOL(WINAPI*)(HDC, LPTEXTMETRICW)>(gdi32, "GetTextMetricsW");
  const auto extent =
      Function<BOOL(WINAPI*)(HDC, LPCWSTR, int, LPSIZE)>(gdi32, "GetTextExtentPoint32W");
  if (parameters == nullptr || metric == nullptr || monitorFromPoint == nullptr ||
      monitorInfo == nullptr || createFont == nullptr || createContext == nullptr ||
      select == nullptr || textMetrics == nullptr || extent == nullptr) {
    return room;
  }
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!parameters(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) ||
      !monitorInfo(monitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
    return room;
  }
  font = createFont(&metrics.lfMessageFont);
  context = createContext(nullptr);
  TEXTMETRICW text{};
  if (font == nullptr || context == nullptr || select(context, font) == nullptr ||
      !textMetrics(context, &text) || text.tmHeight <= 0) {
    return room;
  }
  auto width = [extent, context](std::string_view line) -> std::size_t {
    const std::wstring wide = Wide(line);
    SIZE size{};
    if (!extent(context, wide.data(), static_cast<int>(wide.size()), &size)) return 0;
    return static_cast<std::size_t>(std::max<LONG>(size.cx, 0));
  };
  // A dialog unit is a quarter of the font's average letter, as dialogs measure it.
  constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  const std::size_t average = (width(kLetters) / 26 + 1) / 2;
  constexpr std::size_t kTextUnits = 176;
  const long workWidth = monitor.rcWork.right - monitor.rcWork.left;
  const long workHeight = monitor.rcWork.bottom - monitor.rcWork.top;
  const long frame = 2 * metric(SM_CXFIXEDFRAME) + 3 * metric(SM_CXICON);
  const long line = text.tmHeight + text.tmExternalLeading;
  // The title bar, the frame, the margins and the button take about six lines.
  const long chrome = metric(SM_CYCAPTION) + 2 * metric(SM_CYFIXEDFRAME) + 6 * line;
  if (average == 0 || workWidth <= frame || workHeight <= chrome) return room;
  room.measure = width;
  room.lineWidth = std::min(kTextUnits * average / 4, static_cast<std::size_t>(workWidth - frame));
  room.lines = static_cast<std::size_t>((workHeight - chrome) / line);
  return room;
}

// Shows a message box with `icon`, whose text `makeText` makes for the room the box has. Never
// fails.
void ShowBox(const std::function<std::string(const BoxRoom&)>& makeText, UINT icon) {
  // A batch file or a scheduled task that keeps the reports in a file must never wait for a
  // click that no one gives.
  if (StreamOf(GetStdHandle(STD_ERROR_HANDLE)) == Stream::kRedirected) return;
  // user32 and gdi32 are loaded only to show a box: loading user32 with the program costs every
  // run, even one that shows none, a few milliseconds on Windows and a sixth of a small file's
  // time under Wine.
  const HMODULE user32 = LoadSystemLibrary(L"user32.dll");
  if (user32 == nullptr) return;
  const HMODULE gdi32 = LoadSystemLibrary(L"gdi32.dll");
  HDC context = nullptr;
  HFONT font = nullptr;
  const std::string text = makeText(MeasuredRoom(user32, gdi32, context, font));
  if (context != nullptr) Function<BOOL(WINAPI*)(HDC)>(gdi32, "DeleteDC")(context);
  if (font != nullptr) Function<BOOL(WINAPI*)(HGDIOBJ)>(gdi32, "DeleteObject")(font);
  const auto show = Function<int(WINAPI*)(HWND, LPCWSTR, LPCWSTR, UINT)>(user32, "MessageBoxW");
  // Fails at once where there is no desktop; the run ends the same way.
  if (show != nullptr) show(nullptr, Wide(text).c_str(), L"Tarnwick", MB_OK | icon);
  if (gdi32 != nullptr) FreeLibrary(gdi32);
  FreeLibrary(user32);
}

void ShowBox(const std::string& text, UINT icon) {
  ShowBox([&text](const BoxRoom&) { return text; }, icon);
}

}  // namespace

void ShowUsage(const std::string& text) {
  WriteError(text);
  ShowBox(text, MB_ICONINFORMATION);
}

void ShowInformation(const std::string& text) {
  // As a console program answers: where standard output is a file or a pipe
  // (Tarnwick.exe --version > v.txt), there alone.
  if (StreamOf(GetStdHandle(STD_OUTPUT_HANDLE)) == Stream::kRedirected) {
    WriteLines(STD_OUTPUT_HANDLE, text);
    return;
  }
  ShowUsage(text);
}

void ShowSwitchFailure(const std::string& problem) {
  WriteError("tarnwick: " + problem);
  ShowBox([&problem](const BoxRoom& room) { return SwitchFailureBoxText(problem, room); },
          MB_ICONERROR);
}

void ReportFailure(const std::string& line) { WriteError("tarnwick: " + line); }

void ReportNote(const std::string& line) { WriteError("tarnwick: " + line); }

void ShowFailures(std::size_t fileCount, const std::vector<FailedFile>& failures,
                  const std::vector<Note>& notes) {
  if (failures.empty() && notes.empty()) return;
  // The caption says the program's name; the text says which files.
  ShowBox([&](const BoxRoom& room) { return FailureBoxText(fileCount, failures, notes, room); },
          failures.empty() ? MB_ICONWARNING : MB_ICONERROR);
}

bool PathExists(const std::string& path) {
  return GetFileAttributesW(WindowsFilePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::vector<std::string> ExpandPattern(const std::string& name) {
  if (!HoldsWildcard(name) || PathExists(name)) return {name};
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileExW(WindowsFilePath(name).c_str(), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) return {name};
  std::vector<std::wstring> files;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      files.emplace_back(found.cFileName);
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  if (files.empty()) return {name};
  // The order in which dir lists a folder on NTFS, letter case aside: other file systems give
  // their files in an order of their own, or in none.
  std::sort(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
    const int order = CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                           static_cast<int>(b.size()), TRUE);
    return order == CSTR_EQUAL ? a < b : order == CSTR_LESS_THAN;
  });
  const std::string folder = name.substr(0, FileNameStart(name));
  std::vector<std::string> names;
  names.reserve(files.size());
  for (const std::wstring& file : files) names.push_back(folder + Utf8(file));
  return names;
}

std::size_t FileNameStart(std::string_view path) { return WindowsFileNameStart(path); }

namespace {

// An input is shared with every other program, which may even delete it meanwhile.
constexpr DWORD kInputSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The handles that read an input at offsets. Windows serves the requests on one synchronous
// handle one at a time, however many threads make them, so the workers' reads would wait for
// each other on the input's handle: each reader takes a handle of its own, the same file opened
// again with the same sharing, opened when a reader first needs it and kept for the next one.
// Held by the input's FileHandle (`atOffsets`) and freed by CloseQuietly.
struct OffsetReaders {
  HANDLE input;
  // At least one for each worker and one for the thread that reads the first block.
  std::array<HANDLE, 16> handles;
  std::atomic<std::uint32_t> busy;  // a bit for each handle that a reader holds
};

constexpr std::size_t kNoReader = ~std::size_t{0};

// A handle slot that no other reader holds, taken; kNoReader when all are held.
std::size_t TakeReader(OffsetReaders& readers) {
  std::uint32_t busy = readers.busy.load(std::memory_order_relaxed);
  while (busy != ~std::uint32_t{0} >> (32 - readers.handles.size())) {
    const std::size_t free = static_cast<std::size_t>(std::countr_one(busy));
    if (readers.busy.compare_exchange_weak(busy, busy | (1u << free), std::memory_order_acquire)) {
      return free;
    }
  }
  return kNoReader;
}

}  // namespace

FileHandle OpenInput(const std::string& path) {
  // ExpandPattern has given back a pattern that matched no file.
  if (HoldsWildcard(path)) Fail(FailureCode::kCannotOpenInput, "no file matches the pattern", path);
  const std::wstring wide = WindowsFilePath(path);
  if (IsFolder(wide)) Fail(FailureCode::kCannotOpenInput, "is a directory", path);
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, kInputSharing, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE)
    Fail(FailureCode::kCannotOpenInput, Reason(GetLastError()), path);
  FileHandle input = Wrap(file);
  if (GetFileType(file) == FILE_TYPE_DISK) {
    input.atOffsets = reinterpret_cast<std::intptr_t>(new OffsetReaders{file, {}, {}});
  }
  return input;
}

// A program without a console has standard handles only where its starter redirected them;
// where it has none, the null handle fails the first read or write.
FileHandle StandardInput() { return Wrap(GetStdHandle(STD_INPUT_HANDLE)); }

FileHandle StandardOutput() { return Wrap(GetStdHandle(STD_OUTPUT_HANDLE)); }

namespace {

bool SameFile(HANDLE one, HANDLE other) {
  BY_HANDLE_FILE_INFORMATION a;
  BY_HANDLE_FILE_INFORMATION b;
  return GetFileInformationByHandle(one, &a) && GetFileInformationByHandle(other, &b) &&
         a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether another program has the file open, whatever it shares: a spreadsheet showing an
// earlier result may let others read, write and even delete it, and still stop the rename that
// would replace it. Opening it to delete, sharing nothing, fails then; opening it and closing it
// again changes nothing.
bool HeldByAnotherProgram(const std::wstring& path) {
  const HANDLE file =
      CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_SHARING_VIOLATION;
  CloseHandle(file);
  return false;
}

// What makes a temporary name unlike another run's at the same moment.
std::uint64_t TemporarySeed(unsigned attempt) {
  LARGE_INTEGER now = {};
  QueryPerformanceCounter(&now);
  return static_cast<std::uint64_t>(now.QuadPart) ^
         (static_cast<std::uint64_t>(GetCurrentProcessId()) << 40) ^ attempt;
}

}  // namespace

ResultFile CreateResult(const std::string& path, FileHandle input) {
  const std::wstring wide = WindowsFilePath(path);
  if (IsFolder(wide)) Fail(FailureCode::kCannotCreateResult, "is a directory", path);
  // An earlier result that another program holds open without letting it be replaced (a
  // spreadsheet showing it) would stop the rename at the very end: that is found now.
  const HANDLE existing = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (existing == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
      Fail(FailureCode::kCannotCreateResult, Reason(error), path);
    }
  } else {
    const bool isInput = SameFile(existing, Native(input));
    CloseHandle(existing);
    if (isInput) Fail(FailureCode::kCannotCreateResult, "it is the input file itself", path);
    if (HeldByAnotherProgram(wide)) {
      Fail(FailureCode::kCannotCreateResult, Reason(ERROR_SHARING_VIOLATION), path);
    }
    // A read-only file cannot be replaced either, and its attribute is what to change.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      Fail(FailureCode::kCannotCreateResult, "the file is read-only", path);
    }
  }
  for (unsigned attempt = 0;; ++attempt) {
    const std::string temporary = TemporaryResultPath(path, TemporarySeed(attempt));
    const HANDLE file =
        CreateFileW(WindowsFilePath(temporary).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return ResultFile{Wrap(file), temporary, path, {}, {}, {}, {}};
    }
    const DWORD error = GetLastError();
    if ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 100) {
      Fail(FailureCode::kCannotCreateResult, Reason(error), path);
    }
  }
}

namespace {

[[noreturn]] void FailWithoutResult(ResultFile& result, DWORD error) {
  DiscardResult(result);
  throw NoResultFailure(result.path, Reason(error));
}

}  // namespace

void CommitResult(ResultFile& result) {
  // No FlushFileBuffers, as no fsync on Linux: it costs more than it is worth here.
  const HANDLE file = Native(result.file);
  result.file = {};
  if (!CloseHandle(file)) FailWithoutResult(result, GetLastError());
  const std::wstring target = WindowsFilePath(result.path);
  if (!MoveFileExW(WindowsFilePath(result.temporaryPath).c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING)) {
    // A program that opened the earlier result after CreateResult looked is named as such.
    const DWORD error = GetLastError();
    FailWithoutResult(result, error == ERROR_ACCESS_DENIED && HeldByAnotherProgram(target)
                                  ? ERROR_SHARING_VIOLATION
                                  : error);
  }
  result.temporaryPath.clear();
}

void DiscardResult(ResultFile& result) {
  CloseQuietly(result.file);
  result.file = {};
  if (!result.temporaryPath.empty() &&
      !DeleteFileW(WindowsFilePath(result.temporaryPath).c_str()) &&
      GetLastError() != ERROR_FILE_NOT_FOUND) {
    result.leftReason = Reason(GetLastError());
    result.leftPath = result.temporaryPath;
  }
  result.temporaryPath.clear();
}

FileStamp StampOf(FileHandle file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(Native(file)) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(Native(file), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return {};
  }
  // The change time, which SetFileTime cannot set, is kept by NTFS and ReFS; elsewhere it is 0
  // and the last write time alone is compared.
  FILE_BASIC_INFO basic = {};
  if (!GetFileInformationByHandleEx(Native(file), FileBasicInfo, &basic, sizeof basic)) {
    basic.ChangeTime.QuadPart = 0;
  }
  return {true, (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow,
          static_cast<std::int64_t>(
              (static_cast<std::uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
              info.ftLastWriteTime.dwLowDateTime),
          basic.ChangeTime.QuadPart};
}

std::size_t ReadInput(FileHandle file, char* buffer, std::size_t size, const std::string& name) {
  DWORD got = 0;
  if (!ReadFile(Native(file), buffer, static_cast<DWORD>(size), &got, nullptr)) {
    const DWORD error = GetLastError();
    if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
    Fail(FailureCode::kReadOrWriteError, Reason(error), name);
  }
  return got;
}

std::size_t ReadInputAt(FileHandle file, char* buffer, std::size_t size, std::uint64_t offset,
                        const std::string& name) {
  OffsetReaders* const readers = reinterpret_cast<OffsetReaders*>(file.atOffsets);
  const std::size_t own = TakeReader(*readers);
  HANDLE handle = readers->input;
  if (own != kNoReader) {
    // Reopened from the input's handle, not from its name, it cannot be another file.
    if (readers->handles[own] == nullptr) {
      const HANDLE reopened =
          ReOpenFile(readers->input, GENERIC_READ, kInputSharing, FILE_FLAG_RANDOM_ACCESS);
      if (reopened != INVALID_HANDLE_VALUE) readers->handles[own] = reopened;
    }
    // Where it cannot be reopened, the input's own handle serves, one read at a time.
    if (readers->handles[own] != nullptr) handle = readers->handles[own];
  }
  std::size_t done = 0;
  DWORD error = ERROR_SUCCESS;
  while (done < size) {
    // On a synchronous handle the read at this offset returns once it is done.
    OVERLAPPED at{};
    const std::uint64_t from = offset + done;
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD got = 0;
    if (!ReadFile(handle, buffer + done, static_cast<DWORD>(size - done), &got, &at)) {
      error = GetLastError();
      if (error == ERROR_HANDLE_EOF) error = ERROR_SUCCESS;
      break;
    }
    if (got == 0) break;
    done += got;
  }
  if (own != kNoReader) readers->busy.fetch_and(~(1u << own), std::memory_order_release);
  if (error != ERROR_SUCCESS) Fail(FailureCode::kReadOrWriteError, Reason(error), name);
  return done;
}

void WriteResult(FileHandle file, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    DWORD put = 0;
    if (!WriteFile(Native(file), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) ||
        put == 0) {
      Fail(FailureCode::kReadOrWriteError, Reason(GetLastError()), name);
    }
    bytes.remove_prefix(put);
  }
}

void CloseQuietly(FileHandle file) {
  if (file.atOffsets != -1) {
    const OffsetReaders* const readers = reinterpret_cast<OffsetReaders*>(file.atOffsets);
    for (const HANDLE handle : readers->handles) {
      if (handle != nullptr) CloseHandle(handle);
    }
    delete readers;
  }
  if (file.native != -1) CloseHandle(Native(file));
}

void PrepareProcess() {
  // No signals: a closed standard error is found where a line is written (WriteError).
}

std::thread StartThread(std::function<void()> work) { return std::thread(std::move(work)); }

void BeginFile(const std::string&, std::size_t, std::size_t, bool) {}

unsigned UsableCores() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) {
    return std::max(std::thread::hardware_concurrency(), 1u);
  }
  return static_cast<unsigned>(std::popcount(process));
}

}  // namespace tarnwick
