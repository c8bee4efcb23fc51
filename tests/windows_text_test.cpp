/*
 * Pins down four text helpers with tables of input and expected output: cutting a command line
 * into arguments, prefixing long paths, spotting wildcards and making a file name into a full
 * path. The first three tests work on strings alone and build on every platform. The last asks
 * Windows for the current directory, so it is compiled there only and depends on where the test
 * runs.
 */
#include "platform/windows_text.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <string>
#include <vector>

namespace tarnwick {
namespace {

TEST(SplitWindowsCommandLine, CutsAsCommandLineToArgvW) {
  struct Case {
    const char* text;
    std::vector<std::string> arguments;
  };
  // The text holds arguments without a program name, so the first word follows the same backslash
  // and quote rules as the rest. In "a""b" the pair ends the group, b stands outside it, and the
  // last quote opens a group that adds nothing.
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"a.s4p", {"a.s4p"}},
      {"  a.s4p \t b.s4p  ", {"a.s4p", "b.s4p"}},
      {R"("C:\data\a.s4p" "C:\data\my b.s4p")", {R"(C:\data\a.s4p)", R"(C:\data\my b.s4p)"}},
      {R"("my board.s4p" other.s4p)", {"my board.s4p", "other.s4p"}},
      {R"(a"b c"d)", {"ab cd"}},
      {R"("")", {""}},
      {R"(a "" b)", {"a", "", "b"}},
      {R"(a\"b)", {"a\"b"}},                  // 1 backslash and a quote: a quote
      {R"(a\\"b c")", {R"(a\b c)"}},          // 2: one backslash, and the quote groups
      {R"(a\\\"b)", {R"(a\"b)"}},             // 3: one backslash and a quote
      {R"(C:\dir\ x)", {R"(C:\dir\)", "x"}},  // backslashes before no quote stay
      {R"("C:\dir\\" x)", {R"(C:\dir\)", "x"}},
      {R"("a""b")", {"a\"b"}},   // two quotes in a group: one quote, and the group ends
      {R"("a"""b")", {"a\"b"}},  // three: one quote, and the group goes on
      {"M\xC3\xBCller \xE2\x84\xA6.s4p", {"M\xC3\xBCller", "\xE2\x84\xA6.s4p"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitWindowsCommandLine(c.text), c.arguments) << c.text;
}

TEST(ExtendedLengthPath, PrefixesLongDriveAndNetworkPathsOnly) {
  // Long enough to pass the limit in each row that uses it: 3 for the drive, 250 and 10 for the
  // file name make 263 characters. Rows already prefixed must come back unchanged, not prefixed
  // twice.
  const std::wstring folder(250, L'd');
  struct Case {
    std::wstring full;
    std::wstring extended;
  };
  const Case cases[] = {
      {L"C:\\data\\board.s4p", L"C:\\data\\board.s4p"},
      {L"\\\\server\\share\\board.s4p", L"\\\\server\\share\\board.s4p"},
      {L"C:\\" + folder + L"\\board.s4p", L"\\\\?\\C:\\" + folder + L"\\board.s4p"},
      {L"\\\\server\\share\\" + folder + L"\\b.s4p",
       L"\\\\?\\UNC\\server\\share\\" + folder + L"\\b.s4p"},
      {L"\\\\?\\C:\\" + folder + L"\\board.s4p", L"\\\\?\\C:\\" + folder + L"\\board.s4p"},
      {L"\\\\?\\UNC\\server\\share\\" + folder, L"\\\\?\\UNC\\server\\share\\" + folder},
      // 259 characters still go as they are; 260 do not.
      {L"C:\\" + std::wstring(256, L'x'), L"C:\\" + std::wstring(256, L'x')},
      {L"C:\\" + std::wstring(257, L'x'), L"\\\\?\\C:\\" + std::wstring(257, L'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtendedLengthPath(c.full), c.extended);
}

TEST(HoldsWildcard, FindsPatternsButNotTheExtendedLengthPrefix) {
  struct Case {
    const char* name;
    bool wildcard;
  };
  const Case cases[] = {
      {"board.s4p", false},
      {"*.s4p", true},
      {"board?.s4p", true},
      {"C:\\data\\run *\\board.s4p", true},
      {"\\\\?\\C:\\data\\board.s4p", false},
      {"\\\\?\\C:\\data\\*.s4p", true},
      {"\\\\.\\pipe\\x", false},
      {"\\\\server\\share\\?.s4p", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HoldsWildcard(c.name), c.wildcard) << c.name;
}

#ifdef _WIN32
TEST(WindowsFilePath, MakesRelativeNamesFullAndLongOnesExtended) {
  wchar_t current[4096];
  const DWORD size = GetCurrentDirectoryW(4096, current);
  ASSERT_GT(size, 0u);
  std::wstring folder(current, size);
  // A drive's root already ends in a backslash; other directories do not.
  if (folder.back() != L'\\') folder += L'\\';
  EXPECT_EQ(WindowsFilePath("board.s4p"), folder + L"board.s4p");
  // Slashes must become backslashes, since Windows does not convert them behind \\?\.
  EXPECT_EQ(WindowsFilePath("sub/board.s4p"), folder + L"sub\\board.s4p");
  // 300 characters pass the limit whatever the current directory. The expected prefix is the drive
  // form, not the UNC one.
  const std::string deep(300, 'd');
  EXPECT_EQ(WindowsFilePath(deep + "\\board.s4p"),
            L"\\\\?\\" + folder + std::wstring(deep.begin(), deep.end()) + L"\\board.s4p");
  EXPECT_EQ(WindowsFilePath("C:\\data\\board.s4p"), L"C:\\data\\board.s4p");
}
#endif

}  // namespace
}  // namespace tarnwick
