// Running a DOS program in DOSBox: the command that starts DOSBox, the configuration and the
// command line given to it, the run's private directory, and the run itself, which goes on in
// the background while the program keeps the terminal.
#pragma once

#include <sys/types.h>

#include <csignal>

#include <string>
#include <vector>

namespace host {

// The compiler runs without a window (SDL's dummy drivers); a tool in DOSBox's window.
enum class DosBoxWindow { hidden, shown };

// What one run is for. The program and the file are DOS names (8.3): no other text of a name
// reaches DOSBox's command line, so no name can act there as a command or a redirection.
struct DosBoxRequest {
  DosBoxWindow window = DosBoxWindow::hidden;
  std::string directory;           // the run's private directory (absolute)
  std::string program;             // the program's DOS name
  bool programOnDriveE = false;    // the program lies in another directory, mounted as E:
  std::vector<std::string> words;  // the command's argument words
  std::string file;                // the picked file's DOS name, or empty
};

// The private directory's parts: the configuration, D: (where a hidden run's standard output
// goes, as OUT.TXT), the link to the current directory that is mounted as C:, and what DOSBox
// itself prints.
constexpr const char* kDosBoxConfigurationName = "dosbox.conf";
constexpr const char* kDosBoxDriveD = "d";
constexpr const char* kDosBoxDriveC = "c";
constexpr const char* kDosBoxDriveE = "e";
constexpr const char* kDosBoxOutputName = "OUT.TXT";
constexpr const char* kDosBoxLogName = "dosbox.log";

// DOSBox's configuration: no sound, none of the user's settings read or written, and for a
// hidden run the fastest CPU cycles.
std::string DosBoxConfiguration(DosBoxWindow window);

// The arguments after DOSBox's own command: the configuration, the two drives mounted, C: made
// current, the program run (a hidden run's output kept on D:), then exit.
std::vector<std::string> DosBoxArguments(const DosBoxRequest& request);

// The command that starts DOSBox: the words of KESTRO_DOSBOX when it is set and not blank (its
// first word a path, or a name found along PATH), else "dosbox" along PATH; the first word
// comes back as the program's path. False when no such program is found.
bool FindDosBox(std::vector<std::string>& command);

// Makes the run's private directory (under TMPDIR when its path holds only plain characters,
// else /tmp), mode 0700, with D:, the link to the current directory, the configuration, and
// when programDirectory is not empty the link to it that is mounted as E:. False, with
// nothing left behind, when any part cannot be made.
bool MakeDosBoxDirectory(DosBoxWindow window, const std::string& programDirectory, std::string& directory);
// Removes the private directory and everything in it.
void RemoveDosBoxDirectory(const std::string& directory);

// A DOSBox running in a process group of its own, in the background of the terminal: it reads
// nothing from the terminal and writes its own messages to the log of the private directory.
// While it runs, the keyboard's Ctrl-C and Ctrl-\ are taken by the wait instead of ending
// this program, and a TERM or HUP ends DOSBox before it ends this program.
struct DosBoxRun {
  pid_t pid = 0;
  bool running = false;
  int endingSignal = 0;  // a TERM or HUP taken during the wait, raised again at FinishDosBox
  bool maskSaved = false;
  sigset_t savedMask{};
};

// Starts the command (its first word a path) with the arguments; false when it cannot start.
bool StartDosBox(const std::vector<std::string>& command, const std::vector<std::string>& arguments,
                 DosBoxWindow window, const std::string& directory, DosBoxRun& run);

enum class DosBoxState { running, ended, interrupted };
// Waits at most the time for DOSBox's end or a Ctrl-C (or Ctrl-\) from the keyboard.
DosBoxState WaitDosBox(DosBoxRun& run, int timeoutMs);
// Ends DOSBox at once (its whole group) and takes its exit.
void StopDosBox(DosBoxRun& run);
// After the run: the program's own signal handling back; a TERM or HUP that came during the
// run now ends the program as it would have.
void FinishDosBox(DosBoxRun& run);

// The hidden run's standard output, its last `limit` bytes when it is longer.
std::string ReadDosBoxOutput(const std::string& directory, std::size_t limit);

// Whether the kernel may start the file itself: it can be executed, and an enabled binfmt_misc
// handler takes MZ executables or files of its extension (a handler the user set up for DOS
// programs, which is then used as it is).
bool KernelMayStart(const char* path);

// Whether the binfmt_misc entry at `entry` is enabled and takes DOS programs: MZ's magic, or
// `extension` (without its dot, any case).
bool BinfmtHandlerTakes(const std::string& entry, const char* extension);

// Whether a display is there for DOSBox's window (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();

}  // namespace host
