#include "common/platform.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace brevanto {
namespace {

struct PinnedClocks {
  bool wall = false;
  bool elapsed = false;
  bool cpu = false;
  std::int32_t wall_value = 0;
  std::int32_t elapsed_value = 0;
  double cpu_value = 0.0;
  double cpu_step = 0.0;
};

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
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(::time(nullptr))));
}

std::int32_t platform_elapsed_ms() {
  if (pinned().elapsed) return pinned().elapsed_value;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - g_process_start)
                      .count();
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(static_cast<std::uint64_t>(ms)));
}

double platform_cpu_seconds() {
  if (pinned().cpu) {
    const double value = pinned().cpu_value;
    pinned().cpu_value = value + pinned().cpu_step;
    return value;
  }
  struct rusage usage {};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    return static_cast<double>(platform_elapsed_ms()) * 0.001;
  }
  // User plus system time in 100 ns units, as the report's clock counts.
  const auto ticks = [](const struct timeval& tv) {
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

void platform_write_console(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

void platform_flush_console() { std::fflush(stdout); }

// ---------------------------------------------------------------------------
// Files.

namespace {

// One open file. fd < 0: the slot is free.
struct FileSlot {
  int fd = -1;
  bool read_only = false;
  bool written = false;  // a write has happened (old content discarded)
  bool write_fails = false;
  bool read_fails = false;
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
      return s;
    }
  }
  ::close(fd);
  return -1;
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
    if (errno != ERANGE) return relative;
    buffer.resize(buffer.size() * 2);
  }
  std::string out(buffer.data());
  if (out.empty() || out.back() != '/') out += '/';
  return out + relative;
}

OpenOutcome platform_open_or_create(const std::string& path,
                                    PlatformFile& file) {
  file = PlatformFile{};
  const std::string absolute = platform_absolute_path(path);
  if (has_fault(absolute, FileFault::kOpenDenied)) return OpenOutcome::kDenied;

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

bool platform_read_all(PlatformFile file, std::string& bytes) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr || slot->read_fails) return false;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(slot->fd, chunk, sizeof chunk);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
}

WriteOutcome platform_write(PlatformFile file, std::string_view bytes) {
  FileSlot* slot = slot_of(file);
  if (slot == nullptr) return WriteOutcome::kFailed;
  if (slot->read_only) return WriteOutcome::kReadOnly;
  if (slot->write_fails) return WriteOutcome::kFailed;
  if (!slot->written) {
    // First write: the old content goes, the file restarts at byte 0.
    if (::ftruncate(slot->fd, 0) != 0) return WriteOutcome::kFailed;
    if (::lseek(slot->fd, 0, SEEK_SET) != 0) return WriteOutcome::kFailed;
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

bool platform_close(PlatformFile& file) {
  FileSlot* slot = slot_of(file);
  file = PlatformFile{};
  if (slot == nullptr) return false;
  const int fd = slot->fd;
  *slot = FileSlot{};
  return ::close(fd) == 0;
}

void platform_close_all_files() {
  FileSlot* slots = file_slots();
  for (int s = 0; s < kFileSlots; ++s) {
    if (slots[s].fd >= 0) {
      ::close(slots[s].fd);
      slots[s] = FileSlot{};
    }
  }
}

void platform_inject_fault(const std::string& path_suffix, FileFault fault) {
  injected_faults().emplace_back(path_suffix, fault);
}

void platform_clear_faults() { injected_faults().clear(); }

}  // namespace brevanto
