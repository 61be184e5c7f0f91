#include "common/platform.hpp"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace brevanto {
namespace {

// Each flag says whether its pinned value counts; a separate flag is needed because 0 is a valid
// pinned value.
struct PinnedClocks {
  bool wall = false;
  bool elapsed = false;
  bool cpu = false;
  std::int32_t wall_value = 0;
  std::int32_t elapsed_value = 0;
  double cpu_value = 0.0;
  double cpu_step = 0.0;
};

// A function-local static is built on first use, so it does not depend on the order of static
// initialisers across files.
PinnedClocks& pinned() {
  static PinnedClocks clocks;
  return clocks;
}

// Process start, taken when the first static initialiser of this file runs.
const std::chrono::steady_clock::time_point g_process_start =
    std::chrono::steady_clock::now();

}  // namespace

std::int32_t platform_wall_seconds() {
  if (pinned().wall) return pinned().wall_value;
  // The casts keep the low 32 bits, so the value wraps: 2147483648 seconds comes back as
  // -2147483648.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(::time(nullptr))));
}

std::int32_t platform_elapsed_ms() {
  if (pinned().elapsed) return pinned().elapsed_value;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - g_process_start)
                      .count();
  // Wraps like the wall clock: after 2^31 ms, about 24.8 days, the result turns negative.
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

double platform_cpu_seconds() {
  if (pinned().cpu) {
    // Returns the value before the step is added: pinned at 1.0 with step 0.5, successive calls
    // give 1.0, 1.5 and 2.0.
    const double value = pinned().cpu_value;
    pinned().cpu_value = value + pinned().cpu_step;
    return value;
  }
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    // The fallback is elapsed time, so a pinned elapsed clock shows through here as well.
    return static_cast<double>(platform_elapsed_ms()) * 0.001;
  }
  // User plus system time in 100 ns units, as the report's clock counts.
  const auto ticks = [](const struct timeval& tv) {
    // For example, 2 s and 500000 us give 20000000 + 5000000 = 25000000 ticks, which the final
    // factor turns into 2.5 s.
    return static_cast<std::int64_t>(tv.tv_sec) * 10000000 +
           static_cast<std::int64_t>(tv.tv_usec) * 10;
  };
  const std::int64_t total = ticks(usage.ru_utime) + ticks(usage.ru_stime);
  return static_cast<double>(total) * 1e-7;
}

void platform_pin_wall_seconds(std::int32_t seconds) {
  pinned().wall = true;
  pinned().wall_value = seconds;
}

void platform_pin_elapsed_ms(std::int32_t ms) {
  pinned().elapsed = true;
  pinned().elapsed_value = ms;
}

void platform_pin_cpu_seconds(double seconds, double step) {
  pinned().cpu = true;
  pinned().cpu_value = seconds;
  pinned().cpu_step = step;
}

void platform_unpin_clocks() { pinned() = PinnedClocks{}; }

// ---------------------------------------------------------------------------
// Console.

void platform_prepare_console() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free descriptor is fd itself.
    const int taken = ::open("/dev/null", O_RDONLY);
    if (taken >= 0 && taken != fd) ::close(taken);
  }
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

bool platform_write_console(std::string_view bytes) {
  // Success may only mean that stdio has buffered the bytes; a device error can surface as late as
  // the flush.
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
}

bool platform_flush_console() {
  // ferror also reports an earlier failed write, which a flush that now succeeds would hide.
  return std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
}

bool platform_close_console() {
  // Flushed into a variable first, so that the descriptor is closed even when the flush fails.
  const bool flushed = platform_flush_console();
  return ::close(STDOUT_FILENO) == 0 && flushed;
}

// ---------------------------------------------------------------------------
// Files.

namespace {

// One open file. fd < 0: the slot is free.
struct FileSlot {
  int fd = -1;
  bool read_only = false;
  bool regular = true;   // a regular file: the first write truncates it
  bool written = false;  // a write has happened (old content discarded)
  bool write_fails = false;
  bool read_fails = false;
  bool write_stalls = false;
  bool sync_fails = false;
  // A replacement: the temporary being written and the file it replaces
  // (temporary empty: a FIFO or device written in place).
  bool replacement = false;
  std::string temporary;
  std::string target;
};

// The program never has more than one file open; a few slots leave room.
constexpr int kFileSlots = 4;

FileSlot* file_slots() {
  static FileSlot slots[kFileSlots];
  return slots;
}

std::vector<std::pair<std::string, FileFault>>& injected_faults() {
  static std::vector<std::pair<std::string, FileFault>> faults;
  return faults;
}

// Matches by the end of the path: "/out.txt" hits "/home/a/out.txt", and an empty suffix hits
// every path.
bool has_fault(const std::string& absolute, FileFault fault) {
  for (const auto& entry : injected_faults()) {
    const std::string& suffix = entry.first;
    if (entry.second == fault && absolute.size() >= suffix.size() &&
        absolute.compare(absolute.size() - suffix.size(), suffix.size(),
                         suffix) == 0) {
      return true;
    }
  }
  return false;
}

// Puts `fd` into a free slot; -1 (and fd closed) when none is free.
int take_slot(int fd, bool read_only, const std::string& absolute) {
  FileSlot* slots = file_slots();
  for (int s = 0; s < kFileSlots; ++s) {
    if (slots[s].fd < 0) {
      slots[s] = FileSlot{};
      slots[s].fd = fd;
      slots[s].read_only = read_only;
      slots[s].write_fails = has_fault(absolute, FileFault::kWriteFails);
      slots[s].read_fails = has_fault(absolute, FileFault::kReadFails);
      slots[s].write_stalls = has_fault(absolute, FileFault::kWriteStalls);
      slots[s].sync_fails = has_fault(absolute, FileFault::kSyncFails);
      return s;
    }
  }
  ::close(fd);
  return -1;
}

// The temporary of the replacement being written, for the handler of the
// signals that end a run (SIGINT, SIGTERM, SIGHUP): its path is prepared in
// a static buffer when the temporary is made, so that the handler only has
// to unlink it. g_signal_armed is set once the path is complete and cleared
// before the buffer changes.
char g_signal_temporary[4096];
volatile sig_atomic_t g_signal_armed = 0;

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Removes the temporary, restores the signal's default action and raises
// it again: the process ends as the signal would have ended it. Only
// async-signal-safe calls.
extern "C" void remove_temporary_and_reraise(int signal_number) {
  const int saved = errno;
  if (g_signal_armed != 0) ::unlink(g_signal_temporary);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  // Blocked while the handler runs: delivered as it returns.
  ::raise(signal_number);
  errno = saved;
}

// Installs the handler above, once, for each ending signal that is not
// ignored (a run started with SIGHUP ignored, by nohup say, keeps it so).
void install_ending_handlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  for (const int signal_number : kEndingSignals) {
    struct sigaction old {};
    if (::sigaction(signal_number, nullptr, &old) != 0 ||
        old.sa_handler == SIG_IGN) {
      continue;
    }
    struct sigaction action {};
    action.sa_handler = remove_temporary_and_reraise;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndingSignals) sigaddset(&action.sa_mask, other);
    ::sigaction(signal_number, &action, nullptr);
  }
}

// The ending signals held back on this thread while it lives.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t held;
    sigemptyset(&held);
    for (const int signal_number : kEndingSignals) {
      sigaddset(&held, signal_number);
    }
    ::pthread_sigmask(SIG_BLOCK, &held, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

// Names `temporary` to the handler (a path too long for the buffer is not
// named: the temporary then stays behind as after SIGKILL).
void arm_signal_removal(const std::string& temporary) {
  g_signal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (temporary.size() >= sizeof g_signal_temporary) return;
  std::memcpy(g_signal_temporary, temporary.c_str(), temporary.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  g_signal_armed = 1;
}

void disarm_signal_removal() {
  g_signal_armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

// Closes the slot's descriptor and frees the slot; an uncommitted temporary
// is removed. Allocates nothing. False when the close reports a failure.
bool release_slot(FileSlot& slot) {
  const bool closed = slot.fd < 0 || ::close(slot.fd) == 0;
  if (!slot.temporary.empty()) {
    ::unlink(slot.temporary.c_str());
    disarm_signal_removal();
  }
  slot.fd = -1;
  slot.replacement = false;
  slot.temporary.clear();
  slot.target.clear();
  return closed;
}

FileSlot* slot_of(PlatformFile file) {
  if (file.slot < 0 || file.slot >= kFileSlots) return nullptr;
  FileSlot* slot = &file_slots()[file.slot];
  return slot->fd < 0 ? nullptr : slot;
}

}  // namespace

std::string platform_absolute_path(const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    // ERANGE means the buffer is too short, so it doubles (4096, 8192, ...). After another failure
    // the caller gets the relative path back unchanged.
    if (errno != ERANGE) return relative;
    buffer.resize(buffer.size() * 2);
  }
  std::string out(buffer.data());
  // Avoids a double slash when the working directory is "/".
  if (out.empty() || out.back() != '/') out += '/';
  return out + relative;
}

OpenOutcome platform_open_or_create(const std::string& path,
                                    PlatformFile& file) {
  file = PlatformFile{};
  const std::string absolute = platform_absolute_path(path);
  if (has_fault(absolute, FileFault::kOpenDenied)) return OpenOutcome::kDenied;

  // A symbolic link to nothing: its target is never created.
  struct stat link {};
  struct stat st {};
  if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode) &&
      ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
    return OpenOutcome::kNoDirectory;
  }
  int fd = -1;
  int error = EACCES;
  if (!has_fault(absolute, FileFault::kOpenReadOnly)) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    error = errno;
  }
  bool read_only = false;
  if (fd < 0) {
    switch (error) {
      case EACCES:
      case EPERM:
      case EROFS:
      case ETXTBSY:
        // Write access denied: an existing file is opened for reading.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return OpenOutcome::kDenied;
        read_only = true;
        break;
      case ENOENT:
      case ENOTDIR:
        return OpenOutcome::kNoDirectory;
      case EISDIR:
        return OpenOutcome::kIsDirectory;
      default:
        return OpenOutcome::kDenied;
    }
  }
  file.slot = take_slot(fd, read_only, absolute);
  if (file.slot < 0) return OpenOutcome::kDenied;
  return read_only ? OpenOutcome::kReadOnly : OpenOutcome::kReadWrite;
}

OpenOutcome platform_open_input(const std::string& path, PlatformFile& file) {
  file = PlatformFile{};
  const std::string absolute = platform_absolute_path(path);
  struct stat st {};
  // Regular files, directories and paths that stat cannot reach take the ordinary route, which
  // creates a missing file. What remains, such as a FIFO or a device, is opened for reading only:
  // a FIFO opened read-write on Linux would hold its own write end open and never report end of
  // file.
  if (has_fault(absolute, FileFault::kOpenDenied) ||
      ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) ||
      S_ISDIR(st.st_mode)) {
    return platform_open_or_create(path, file);
  }
  int fd = -1;
  do {
    // Opening a FIFO can block until a writer appears, so a signal may interrupt it. O_NOCTTY
    // keeps a terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenOutcome::kDenied;
  file.slot = take_slot(fd, true, absolute);
  if (file.slot < 0) return OpenOutcome::kDenied;
  file_slots()[file.slot].regular = false;
  return OpenOutcome::kReadOnly;
}

bool platform_read(PlatformFile file, char* buffer, std::size_t size,
                   std::size_t& got) {
  got = 0;
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || slot->read_fails) return false;
  for (;;) {
    // One successful read may deliver fewer bytes than asked for; with a non-zero size, got == 0
    // together with true means end of file.
    const ssize_t n = ::read(slot->fd, buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

WriteOutcome platform_write(PlatformFile file, std::string_view bytes) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr) return WriteOutcome::kFailed;
  if (slot->read_only) return WriteOutcome::kReadOnly;
  if (slot->write_fails) return WriteOutcome::kFailed;
  while (slot->write_stalls) ::pause();  // until a signal ends the process
  if (!slot->written) {
    // First write: the old content of a regular file goes, the file
    // restarts at byte 0. A FIFO or device is written as a stream.
    if (slot->regular) {
      if (::ftruncate(slot->fd, 0) != 0) return WriteOutcome::kFailed;
      if (::lseek(slot->fd, 0, SEEK_SET) != 0) return WriteOutcome::kFailed;
    }
    slot->written = true;
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::write(slot->fd, bytes.data() + done, bytes.size() - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      return WriteOutcome::kFailed;
    }
    done += static_cast<std::size_t>(put);
  }
  return WriteOutcome::kWritten;
}

namespace {

// Six characters of [A-Za-z0-9] from the system's entropy source (the
// process id and the clock where that fails); never from the program's
// random source, whose sequence must not change.
std::string unique_suffix(unsigned attempt) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char bytes[6] = {};
  // GRND_NONBLOCK makes the call fail rather than wait while the entropy pool is not ready.
  if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) !=
      static_cast<ssize_t>(sizeof bytes)) {
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // The attempt number enters the mix so that retries differ even when the clock has not
    // advanced.
    std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                        (static_cast<std::uint64_t>(::getpid()) << 32) ^
                        (static_cast<std::uint64_t>(attempt) << 20);
    for (unsigned char& b : bytes) {
      mix = mix * 6364136223846793005u + 1442695040888963407u;
      // The top byte is taken because the low bits of a multiply-and-add sequence modulo 2^64
      // repeat after short periods.
      b = static_cast<unsigned char>(mix >> 56);
    }
  }
  std::string out;
  // 256 is 4 * 62 + 8, so the first eight letters come up slightly more often. That does no harm,
  // as O_EXCL at the open is what rules out a clash.
  for (const unsigned char b : bytes) out += kAlphabet[b % 62];
  return out;
}

bool write_denied(int error) {
  return error == EACCES || error == EPERM || error == EROFS ||
         error == ETXTBSY;
}

}  // namespace

namespace {

// The directory part of `path` ("." for a bare name).
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether a symbolic link may be followed for writing: not when it sits in
// a sticky, world-writable directory (/tmp, say) and is owned neither by
// the running user nor by the directory's owner (the kernel's
// protected-symlinks rule, applied whatever the system's setting). Every
// link of a chain is checked; a chain of more than 40 links is refused.
bool links_may_be_followed(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop <= 40; ++hop) {
    struct stat link {};
    if (::lstat(current.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) {
      return true;
    }
    const std::string directory = directory_of(current);
    struct stat dir {};
    if (::stat(directory.c_str(), &dir) != 0) return false;
    const bool shared =
        (dir.st_mode & S_ISVTX) != 0 && (dir.st_mode & S_IWOTH) != 0;
    if (shared && link.st_uid != ::geteuid() && link.st_uid != dir.st_uid) {
      return false;
    }
    std::vector<char> text(static_cast<std::size_t>(link.st_size) + 2);
    const ssize_t got = ::readlink(current.c_str(), text.data(), text.size());
    if (got < 0 || static_cast<std::size_t>(got) >= text.size()) return false;
    const std::string next(text.data(), static_cast<std::size_t>(got));
    current = !next.empty() && next[0] == '/' ? next : directory + "/" + next;
  }
  return false;
}

}  // namespace

ReplaceOutcome platform_open_replacement(const std::string& path,
                                         PlatformFile& file) {
  file = PlatformFile{};
  const std::string absolute = platform_absolute_path(path);
  if (has_fault(absolute, FileFault::kOpenDenied)) {
    return ReplaceOutcome::kDenied;
  }
  if (!links_may_be_followed(path)) return ReplaceOutcome::kDenied;

  // The file to replace: `path` itself, or the regular file its symbolic
  // link leads to (the link stays and names the new file).
  std::string target = path;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return ReplaceOutcome::kIsDirectory;
  struct stat link {};
  if (exists && S_ISREG(st.st_mode) && ::lstat(path.c_str(), &link) == 0 &&
      S_ISLNK(link.st_mode)) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved != nullptr) {
      target = resolved;
      std::free(resolved);
    }
  }

  // An existing file without write access is not replaced.
  if (exists) {
    const bool denied =
        has_fault(absolute, FileFault::kOpenReadOnly) ||
        (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 &&
         write_denied(errno));
    if (denied) {
      return ::faccessat(AT_FDCWD, target.c_str(), R_OK, AT_EACCESS) == 0
                 ? ReplaceOutcome::kReadOnly
                 : ReplaceOutcome::kDenied;
    }
  }

  // A FIFO or device is written in place, as a stream. The open never
  // waits: a FIFO without a reader is reported; one with a reader is then
  // written in blocking mode.
  if (exists && !S_ISREG(st.st_mode)) {
    int fd = -1;
    do {
      fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      return errno == ENXIO && S_ISFIFO(st.st_mode) ? ReplaceOutcome::kNoReader
                                                    : ReplaceOutcome::kDenied;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
      return ReplaceOutcome::kDenied;
    }
    file.slot = take_slot(fd, false, absolute);
    if (file.slot < 0) return ReplaceOutcome::kDenied;
    FileSlot& slot = file_slots()[file.slot];
    slot.regular = false;
    slot.replacement = true;
    return ReplaceOutcome::kOpened;
  }

  // A new temporary beside the target, 0666 less the umask as a create;
  // replacing a file, it takes that file's permission bits. The ending
  // signals wait while it is made and named to their handler.
  install_ending_handlers();
  constexpr unsigned kAttempts = 100;
  for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
    const std::string temporary = target + "." + unique_suffix(attempt);
    const SignalsHeld held;
    const int fd =
        ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) arm_signal_removal(temporary);
    if (fd < 0) {
      const int error = errno;
      if (error == EEXIST || error == EINTR) continue;
      if (error == ENOSPC || error == EDQUOT) return ReplaceOutcome::kNoSpace;
      return ReplaceOutcome::kDenied;
    }
    file.slot = take_slot(fd, false, absolute);
    if (file.slot < 0) {
      ::unlink(temporary.c_str());
      disarm_signal_removal();
      return ReplaceOutcome::kDenied;
    }
    FileSlot& slot = file_slots()[file.slot];
    slot.written = true;  // a new file: nothing to discard
    slot.replacement = true;
    slot.temporary = temporary;
    slot.target = target;
    if (exists && ::fchmod(fd, st.st_mode & 0777) != 0) {
      release_slot(slot);
      file = PlatformFile{};
      return ReplaceOutcome::kDenied;
    }
    return ReplaceOutcome::kOpened;
  }
  return ReplaceOutcome::kDenied;
}

WriteOutcome platform_write_at(PlatformFile file, std::uint64_t offset,
                               std::string_view bytes) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || !slot->regular) return WriteOutcome::kFailed;
  if (slot->read_only) return WriteOutcome::kReadOnly;
  if (slot->write_fails) return WriteOutcome::kFailed;
  while (slot->write_stalls) ::pause();  // until a signal ends the process
  if (!slot->written) slot->written = true;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put =
        ::pwrite(slot->fd, bytes.data() + done, bytes.size() - done,
                 static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      return WriteOutcome::kFailed;
    }
    done += static_cast<std::size_t>(put);
  }
  return WriteOutcome::kWritten;
}

bool platform_read_at(PlatformFile file, std::uint64_t offset, char* buffer,
                      std::size_t size, std::size_t& got) {
  got = 0;
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || slot->read_fails) return false;
  for (;;) {
    const ssize_t n =
        ::pread(slot->fd, buffer, size, static_cast<off_t>(offset));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool platform_truncate(PlatformFile file, std::uint64_t size) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || slot->write_fails) return false;
  return ::ftruncate(slot->fd, static_cast<off_t>(size)) == 0;
}

void platform_start_writeback(PlatformFile file, std::uint64_t offset,
                              std::uint64_t size) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || !slot->regular || size == 0) return;
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(slot->fd, static_cast<off_t>(offset),
                    static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
#endif
}

bool platform_open_scratch(const std::string& directory, PlatformFile& file) {
  file = PlatformFile{};
  int fd = -1;
#ifdef O_TMPFILE
  do {
    fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
#endif
  if (fd < 0) {
    // No unnamed files there: a named one, unlinked at once.
    std::string name = directory + "/.brevanto-scratch-XXXXXX";
    fd = ::mkostemp(&name[0], O_CLOEXEC);
    if (fd < 0) return false;
    ::unlink(name.c_str());
  }
  file.slot = take_slot(fd, false, directory);
  if (file.slot < 0) return false;
  FileSlot& slot = file_slots()[file.slot];
  slot.written = true;  // a new file: nothing to discard
  slot.write_fails = slot.read_fails = slot.write_stalls = false;
  return true;
}

void platform_release_range(PlatformFile file, std::uint64_t offset,
                            std::uint64_t size) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || size == 0) return;
#if defined(FALLOC_FL_PUNCH_HOLE) && defined(FALLOC_FL_KEEP_SIZE)
  ::fallocate(slot->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE,
              static_cast<off_t>(offset), static_cast<off_t>(size));
#else
  (void)offset;
#endif
}

bool platform_is_stream(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) &&
         !S_ISDIR(st.st_mode);
}

namespace {

// Puts the slot's written data on the device; false when the sync fails
// (or the test seam says it does).
bool sync_slot(const FileSlot& slot) {
  if (slot.sync_fails) return false;
  return ::fsync(slot.fd) == 0;
}

}  // namespace

CommitOutcome platform_commit(PlatformFile& file) {
  FileSlot* slot = slot_of(file);
  file = PlatformFile{};
  if (slot == nullptr || !slot->replacement) return CommitOutcome::kWriteFailed;
  if (slot->temporary.empty()) {
    // Written in place: closing is all there is.
    return release_slot(*slot) ? CommitOutcome::kCommitted
                               : CommitOutcome::kWriteFailed;
  }
  const bool synced = sync_slot(*slot);
  const bool closed = ::close(slot->fd) == 0;
  slot->fd = -1;
  if (!synced || !closed) {
    release_slot(*slot);
    return CommitOutcome::kWriteFailed;
  }
  if (::rename(slot->temporary.c_str(), slot->target.c_str()) != 0) {
    const int error = errno;
    release_slot(*slot);
    return error == ENOSPC || error == EDQUOT || error == EIO
               ? CommitOutcome::kWriteFailed
               : CommitOutcome::kDenied;
  }
  slot->temporary.clear();  // committed: nothing to remove
  disarm_signal_removal();
  release_slot(*slot);
  return CommitOutcome::kCommitted;
}

bool platform_close(PlatformFile& file) {
  FileSlot* slot = slot_of(file);
  file = PlatformFile{};
  if (slot == nullptr) return false;
  // For a replacement this is the way to abandon it: the temporary is deleted and the target keeps
  // its old content.
  return release_slot(*slot);
}

void platform_close_all_files() {
  FileSlot* slots = file_slots();
  for (int s = 0; s < kFileSlots; ++s) {
    // Uncommitted temporaries go too, so a fatal stop leaves none of them behind.
    if (slots[s].fd >= 0) release_slot(slots[s]);
  }
}

void platform_inject_fault(const std::string& path_suffix, FileFault fault) {
  injected_faults().emplace_back(path_suffix, fault);
}

void platform_clear_faults() { injected_faults().clear(); }

// ---------------------------------------------------------------------------
// Threads.

namespace {

std::atomic<int> g_thread_starts_left{-1};  // -1: no start is refused

}  // namespace

bool platform_thread_start_refused() {
  int left = g_thread_starts_left.load();
  while (left >= 0) {
    if (left == 0) return true;
    if (g_thread_starts_left.compare_exchange_weak(left, left - 1)) break;
  }
  return false;
}

void platform_refuse_threads_after(int allowed) {
  g_thread_starts_left.store(allowed < 0 ? -1 : allowed);
}

// ---------------------------------------------------------------------------
// Memory for the program's tables.

namespace {

std::size_t g_refuse_from = 0;  // 0: every allocation goes to the allocator

bool refused(std::size_t bytes) {
  return g_refuse_from != 0 && bytes >= g_refuse_from;
}

}  // namespace

void* platform_allocate_zeroed(std::size_t count, std::size_t size) {
  // Dividing avoids the overflow being tested for, and the size test avoids dividing by zero. It
  // must precede refused, whose argument is the product.
  if (size != 0 && count > static_cast<std::size_t>(-1) / size) return nullptr;
  if (refused(count * size)) return nullptr;
  return std::calloc(count, size);
}

void* platform_reallocate(void* p, std::size_t bytes) {
  // As with a failed realloc, the block at p stays valid and still belongs to the caller.
  if (refused(bytes)) return nullptr;
  return std::realloc(p, bytes);
}

void platform_refuse_allocations_from(std::size_t bytes) {
  g_refuse_from = bytes;
}

}  // namespace brevanto
