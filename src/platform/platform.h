// The small layer that stands in for the operating system: argument text, messages, files.
// One implementation per platform; CMake picks the one that is built.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/failure_box.h"

namespace tarnwick {

// An open file of the platform; `native` is -1 when nothing is open. Where reads at an offset
// on one handle would wait for each other (Windows, whose synchronous handle serves one request
// at a time), `atOffsets` is a second handle of the same file for ReadInputAt; -1 elsewhere.
struct FileHandle {
  std::intptr_t native = -1;
  std::intptr_t atOffsets = -1;
};

// The command line: everything the user passed after the program's own name as one UTF-8
// text, before any trimming, and the same cut into arguments by the platform's rules.
struct CommandLine {
  std::string text;
  std::vector<std::string> arguments;
};

// Sets the process up for its runs, once, before anything else. Where there are signals: a
// standard stream that is closed is opened on the null device, so that no file takes its number,
// for the other direction, so that reading or writing it still fails as on a closed stream; a
// write to a closed pipe or past the file-size limit fails (EPIPE, EFBIG) instead of ending the
// process; and the first signal that would end the process and may be caught removes the
// temporary result being written, says in one line what is on disk (see BeginFile), and ends the
// process by that signal, however many follow it. Signals ignored when the program started stay
// ignored. Nothing on Windows. Never fails.
void PrepareProcess();

// Starts a thread that runs `work`, with the stop signals held off from its first instruction
// to its end, so that only the thread that runs the files, which knows what is on disk, meets
// them. Every thread the program starts is started so. Throws std::system_error when no thread
// can be started.
std::thread StartThread(std::function<void()> work);

// Says that the run of `inputName`, file `index` (from 0) of `count`, begins: until the next
// call, a stop signal says "no result was written", or "the result was written" once its result
// is in place; with several files, it names this one and counts the files after it, which have
// not begun. A run whose table goes to standard output (`toStandardOutput`) says instead that
// the table there may be incomplete. Before the first call it names the signal alone. Nothing
// on Windows. Never fails.
void BeginFile(const std::string& inputName, std::size_t index, std::size_t count,
               bool toStandardOutput);

// The command line of this process. Never fails.
CommandLine ReadCommandLine(int argc, char** argv);

// The usage text of this platform's program: the usage line, and on Windows the lines that say
// how files are dropped on it and what the switches do in a shortcut's target. Never fails.
std::string UsageText();

// Where this platform's user gives a switch, for advice that names one: nothing where it is
// typed on the command line; on Windows "; in Tarnwick.exe, give it in a shortcut's target or a
// console". Never fails.
std::string_view SwitchPlace();

// Whether `argument`, given alone, asks for the usage text: on Windows "/?", "-?", "-h" and
// "--help"; nothing elsewhere. Never fails.
bool IsUsageSwitch(std::string_view argument);

// Shows the usage text: on standard error where there is one, and on Windows also in a message
// box with the information icon unless standard error is redirected to a file or a pipe. Never
// fails; a message that cannot be shown is dropped.
void ShowUsage(const std::string& text);

// Shows an answer the user asked for (help, version): on standard output; on Windows there only
// where it is a file or a pipe (lines ending in CR LF), and elsewhere as ShowUsage shows the
// usage. Never fails.
void ShowInformation(const std::string& text);

// Shows what is wrong with the switches, after which nothing is converted: "tarnwick: PROBLEM"
// on standard error where there is one, and on Windows also in a message box with the error
// icon that says so and where to mend it, unless standard error is redirected to a file or a
// pipe. Never fails.
void ShowSwitchFailure(const std::string& problem);

// Writes one failure line, "failure N: ...", with the program's name before it, on standard
// error at once, where there is one. Never fails.
void ReportFailure(const std::string& line);

// Writes one note line, "note: ...", with the program's name before it, on standard error at
// once, where there is one. Never fails.
void ReportNote(const std::string& line);

// After the last of `fileCount` files, shows the run's failures once more where they would
// otherwise go unseen, with the notes of its files below them, or its notes alone when every file
// converted: on Windows in one message box, whose text FailureBoxText makes (the error icon, or
// the warning icon for notes alone), unless standard error is redirected to a file or a pipe,
// where the same lines already went; nothing elsewhere, nor with no failures and no notes.
// Never fails.
void ShowFailures(std::size_t fileCount, const std::vector<FailedFile>& failures,
                  const std::vector<Note>& notes);

// Whether a file, folder or link of that name exists. Never fails.
bool PathExists(const std::string& path);

// The names that `name` stands for. Where programs expand patterns themselves (Windows), a name
// holding * or ? that names nothing existing is matched in its folder, and gives the files there
// whose names match, in name order (not the folders), each with the folder as written; a
// pattern that matches no file is given back as it is, and OpenInput then fails on it. Anywhere
// else, and for any other name, the name alone. Never fails.
std::vector<std::string> ExpandPattern(const std::string& name);

// Where the file-name part of `path` begins: just after its last folder separator. Never fails.
std::size_t FileNameStart(std::string_view path);

// Opens an existing file for reading only. Throws RunFailure cannot open input when it is
// missing, a folder, not readable, or (on Windows) a pattern that matched no file.
FileHandle OpenInput(const std::string& path);

// The process's standard input and standard output, for a run that reads the one and writes
// the other in place of files; closed by nobody. Never fails: a stream that is missing is found
// by the first read or write.
FileHandle StandardInput();
FileHandle StandardOutput();

// How many cores this process may run on: those its affinity mask allows, capped on Linux by
// the CPU quota of its cgroups (cgroup v2 cpu.max, cgroup v1 cpu.cfs_quota_us). At least 1.
// Never fails.
unsigned UsableCores();

// The result file while it is written: a temporary file beside the result, put in its place
// only when the table is whole. Where the system names files relative to a folder held open
// (POSIX), both are named in `folder`, so that the table follows its folder if it is moved.
struct ResultFile {
  FileHandle file;
  std::string temporaryPath;
  std::string path;
  FileHandle folder;
  // Where the table is when its folder was moved while it was written; empty otherwise.
  std::string movedTo;
  // The temporary file that DiscardResult could not remove (its folder was made append-only or
  // immutable meanwhile), and why; both empty otherwise.
  std::string leftPath;
  std::string leftReason;
};

// Creates the temporary file for the result `path` in the same folder, and arranges for it to
// be removed if a signal stops the process (once PrepareProcess has run). Throws RunFailure cannot
// create result when `path` is a folder, names the same file as `input`, is held open by another
// program, or cannot be replaced where the system tells so beforehand (immutable or append-only,
// another user's in a sticky folder), or its folder cannot take a new file; nothing is created
// or changed then. A name that is a symbolic link, even to a folder, is replaced itself.
ResultFile CreateResult(const std::string& path, FileHandle input);

// Closes the temporary file and renames it over the result, replacing a file or a symbolic
// link of that name, never a link's target, and sets `movedTo` when its folder was moved
// meanwhile. A stop signal that arrives during the rename ends the process once the rename is
// over, saying whether the result was written. Throws RunFailure read or write error when any
// of that fails (on Windows saying so when another program opened the result since
// CreateResult), having removed the temporary file; an earlier result is then unchanged.
void CommitResult(ResultFile& result);

// Closes and removes the temporary file, leaving any earlier result as it was; where the system
// refuses to remove it, sets `leftPath` and `leftReason`. Never fails.
void DiscardResult(ResultFile& result);

// What identifies an input's content without reading it: for a regular file its size, the time
// of its last write, and the time the system sets on every change, which no program can set
// back as `touch -r` sets the other (POSIX: the status-change time; Windows: the change time,
// where the file system keeps one). Never fails; `regular` is false when there is nothing to
// compare.
struct FileStamp {
  bool regular = false;
  std::uint64_t size = 0;
  std::int64_t written = 0;
  std::int64_t changed = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of an open file, or a stamp with `regular` false when it is no regular file or
// cannot be examined. Never fails.
FileStamp StampOf(FileHandle file);

// Reads up to `size` bytes; returns 0 at the end of the input. Throws RunFailure read or write
// error when the read fails.
std::size_t ReadInput(FileHandle file, char* buffer, std::size_t size, const std::string& name);

// Reads the bytes of a regular file from byte `offset` into `buffer`: `size` bytes, fewer only
// where the file ends, 0 past its end. The position that ReadInput reads from may move: a file
// is read one way or the other. May be called on several threads at once. Throws RunFailure read
// or write error when a read fails.
std::size_t ReadInputAt(FileHandle file, char* buffer, std::size_t size, std::uint64_t offset,
                        const std::string& name);

// Writes all of `bytes`, resuming after a short write and writing no byte twice. Throws
// RunFailure read or write error naming `name` when any of them cannot be written (a full
// disk, among others).
void WriteResult(FileHandle file, std::string_view bytes, const std::string& name);

// Closes a file whose data no longer matter (the input, or the result after a failure).
// Never fails.
void CloseQuietly(FileHandle file);

}  // namespace tarnwick
