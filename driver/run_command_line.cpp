#include "driver/run_command_line.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include "api/compute_cells.hpp"
#include "api/exact_volume.hpp"
#include "api/stable_cells.hpp"
#include "common/constants.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"
#include "driver/command_line_options.hpp"
#include "driver/command_line_report.hpp"
#include "driver/write_start_solutions.hpp"
#include "io/read_support_file.hpp"
#include "io/write_cell_file.hpp"
#include "lifting/random_source.hpp"
#include "parallel/thread_setting.hpp"

namespace brevanto {
namespace {

// The name of the input in diagnostics: the path as given, or
// "<stdin>".
std::string input_name(const CommandLineOptions& options) {
  return options.file == "-" ? "<stdin>" : options.file;
}

// An input that cannot be read: the error and the program's text for it,
// without unit and file (the diagnostic names the file first).
[[noreturn]] void stop_reading(int number, const char* message_template) {
  throw Error(number, without_location(message_template));
}

// The whole input text: standard input for "-", else the file.
std::string read_input_text(const std::string& file) {
  std::FILE* stream = stdin;
  std::size_t expected = 0;  // a regular file's size: the text's room
  if (file != "-") {
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) {
      if (errno == EACCES)
        stop_reading(kErrorAccessDenied, kMessageAccessDenied);
      stop_reading(kErrorFileNotFound, kMessageFileNotFound);
    }
    if (S_ISDIR(info.st_mode)) stop_reading(kErrorRead, kMessageRead);
    if (S_ISREG(info.st_mode) && info.st_size > 0)
      expected = static_cast<std::size_t>(info.st_size);
    stream = std::fopen(file.c_str(), "rb");
    if (stream == nullptr) {
      if (errno == EACCES)
        stop_reading(kErrorAccessDenied, kMessageAccessDenied);
      stop_reading(kErrorFileNotFound, kMessageFileNotFound);
    }
  }
  std::string text;
  // One more byte than the file holds: the last read, which finds the end,
  // then grows nothing.
  if (expected > 0) text.reserve(expected + 1);
  char buffer[1 << 16];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, stream);
    text.append(buffer, got);
    if (got < sizeof buffer) break;
  }
  const bool failed = std::ferror(stream) != 0;
  if (stream != stdin) std::fclose(stream);
  if (failed) stop_reading(kErrorRead, kMessageRead);
  return text;
}

// The seed the program would draw now: wall seconds plus elapsed
// milliseconds, 32-bit wrap-around.
std::uint32_t seed_from_clocks() {
  return static_cast<std::uint32_t>(platform_wall_seconds()) +
         static_cast<std::uint32_t>(platform_elapsed_ms());
}

void write_out(const std::string& text) {
  if (!platform_write_console(text) || !platform_flush_console()) {
    throw Error(kErrorConsoleWrite, kMessageConsoleWrite);
  }
}

// One diagnostic line on standard error, LF-terminated.
void write_diagnostic(const std::string& line) {
  std::fflush(stdout);
  std::fputs(("brevanto: " + line + "\n").c_str(), stderr);
  std::fflush(stderr);
}

// The progress of a long search on a terminal's standard error: one line,
// rewritten in place, from the first report after kProgressDelay on, and
// erased when the search is over.
class ProgressLine {
 public:
  void show(const Progress& p) {
    if (p.seconds < kProgressDelay) return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", p.seconds);
    const std::string line = "\rbrevanto: " + std::to_string(p.cells) +
                             " cells, volume " + p.volume.to_string() + ", " +
                             seconds + " s\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    shown_ = true;
  }
  void clear() {
    if (!shown_) return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
  }
  ~ProgressLine() { clear(); }

 private:
  static constexpr double kProgressDelay = 1.0;  // seconds before the first
  bool shown_ = false;
};

// The report's lines of cells that are not kept: formed as the cells come
// and set aside in a scratch file until the report's head is out.
class ListedCells : public CellReceiver {
 public:
  explicit ListedCells(bool json) : json_(json) {}
  ListedCells(const ListedCells&) = delete;
  ListedCells& operator=(const ListedCells&) = delete;
  ~ListedCells() override {
    if (file_.slot >= 0) platform_close(file_);
  }
  // A scratch file in $TMPDIR, else /tmp; false when none can be made.
  bool open() {
    const char* dir = std::getenv("TMPDIR");
    return (dir != nullptr && *dir != '\0' &&
            platform_open_scratch(dir, file_)) ||
           platform_open_scratch("/tmp", file_);
  }
  void cell(const Cell& cell) override {
    ++count_;
    if (json_) {
      append_json_cell(buffer_, count_, cell);
    } else {
      append_plain_cell(buffer_, count_, cell);
    }
    if (buffer_.size() >= kFlushBytes) flush();
  }
  void restart() override {
    buffer_.clear();
    end_ = 0;
    count_ = 0;
  }
  // The lines to standard output, in order.
  void write_lines() {
    flush();
    if (failed_) throw Error(kErrorConsoleWrite, kMessageConsoleWrite);
    std::string chunk;
    for (std::uint64_t at = 0; at < end_;) {
      const std::uint64_t size =
          end_ - at < kFlushBytes ? end_ - at : std::uint64_t{kFlushBytes};
      chunk.resize(static_cast<std::size_t>(size));
      std::size_t got = 0;
      if (!platform_read_at(file_, at, &chunk[0], chunk.size(), got) ||
          got == 0) {
        throw Error(kErrorConsoleWrite, kMessageConsoleWrite);
      }
      chunk.resize(got);
      write_out(chunk);
      at += got;
    }
  }

 private:
  static constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
  void flush() {
    if (buffer_.empty() || failed_) return;
    failed_ = platform_write_at(file_, end_, buffer_) != WriteOutcome::kWritten;
    end_ += buffer_.size();
    buffer_.clear();
  }

  bool json_;
  PlatformFile file_;
  std::string buffer_;
  std::uint64_t end_ = 0;
  std::int64_t count_ = 0;
  bool failed_ = false;
};

int run(const CommandLineOptions& options) {
  CommandLineResult result;
  const std::string name = input_name(options);
  try {
    const std::string text = read_input_text(options.file);
    const bool supports_file = options.format == InputFormat::kSupports ||
                               (options.format == InputFormat::kByContent &&
                                looks_like_support_file(text));
    if (supports_file) {
      result.supports = read_support_text(text);
    } else {
      PolynomialSystem system = parse_system(text);
      result.variables = std::move(system.variables);
      result.supports = std::move(system.supports);
    }
  } catch (const ParseError& error) {
    write_diagnostic(name + ":" + std::to_string(error.line()) + ":" +
                     std::to_string(error.column()) + ": " + kSeverityTag +
                     " (" + std::to_string(error.number()) +
                     "): " + error.fault());
    return error.number();
  } catch (const LocatedError& error) {
    write_diagnostic(name + ":" + std::to_string(error.line()) + ":" +
                     std::to_string(error.column()) + ": " + kSeverityTag +
                     " (" + std::to_string(error.number()) +
                     "): " + error.what() + ": " + error.detail());
    return error.number();
  } catch (const Error& error) {
    write_diagnostic(name + ": " + kSeverityTag + " (" +
                     std::to_string(error.number()) + "): " + error.what());
    return error.number();
  }

  result.seed = options.seed_given ? options.seed : seed_from_clocks();
  CellsRequest request;
  request.seed = static_cast<std::int32_t>(result.seed);
  request.threads =
      options.threads_given ? options.threads : read_thread_setting();
  ProgressLine progress;
  Options call;
  if (!options.quiet && ::isatty(STDERR_FILENO) == 1) {
    call.progress = [&progress](const Progress& p) { progress.show(p); };
    request.options = &call;
  }
  RunData run;
  // Without a list of the cells (the report's, the start solutions') the
  // cells are not kept: they go into the cell file's replacement (or a
  // scratch file until the end) as the search finds them. Where not even a
  // scratch file can be made, the cells are kept and the file is written
  // whole at the end.
  CellFileStream file;
  const bool listing = options.with_cells && (options.json || !options.quiet);
  ListedCells listed(options.json);
  request.stream = !options.write_start && (!listing || listed.open()) &&
                   (!options.write_cells || file.open(options.cells_path));
  if (request.stream && options.write_cells) request.sink = &file;
  if (request.stream && listing) request.receiver = &listed;
  // The quiet plain report is the mixed volume alone: nothing shown
  // depends on which points the cells are made of.
  request.volume_only = options.quiet && !options.json && !options.with_cells &&
                        !options.write_cells && !options.write_start &&
                        !options.stable;
  const auto start = std::chrono::steady_clock::now();
  result.cells = compute_cells(result.supports, request, run);
  result.cell_count = run.cell_count;
  // With a start file, the affine start system's stable cells give the
  // counts (one enumeration of the augmented supports).
  AffineStartSystem affine;
  if (options.stable && options.write_start) {
    result.stable = true;
    affine = affine_start_system(result.supports, result.seed, request.threads);
    result.stable_mixed_volume = affine.cells.stable_mixed_volume;
    result.shifted_mixed_volume = affine.cells.shifted_mixed_volume;
  } else if (options.stable) {
    result.stable = true;
    affine_root_counts(result.supports, request.threads,
                       result.stable_mixed_volume, result.shifted_mixed_volume);
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  progress.clear();

  if (options.write_cells && request.stream) {
    file.finish(run.n, run.cell_count, run.mixed_volume, run.point_count,
                run.points.mat(run.n));
    result.cell_file = options.cells_path;
  } else if (options.write_cells) {
    write_cell_file(run.n, run.cell_count, run.mixed_volume,
                    cell_store_view(run.cells), run.point_count,
                    run.points.mat(run.n), request.threads, options.cells_path);
    result.cell_file = options.cells_path;
  }
  if (options.write_start && options.stable) {
    write_affine_start_solutions(options.start_path, result.supports, affine,
                                 result.seed);
  } else if (options.write_start) {
    write_start_solutions(options.start_path, result.supports, result.cells,
                          result.seed);
  }
  if (request.receiver != nullptr) {
    // The cells' lines between the report's head and its tail.
    write_out(options.json ? json_report_head(result, true)
                           : plain_report(result, false, options.quiet));
    listed.write_lines();
    if (options.json) write_out(json_report_tail(result, true));
    return 0;
  }
  write_out(options.json
                ? json_report(result, options.with_cells)
                : plain_report(result, options.with_cells, options.quiet));
  return 0;
}

}  // namespace

int run_command_line(const std::vector<std::string>& args) {
  // As for the program: closed standard streams taken by /dev/null, and a
  // reader that has gone away a write error (96) rather than SIGPIPE.
  platform_prepare_console();
  CommandLineOptions options;
  const std::string refusal = parse_command_line(args, options);
  if (!refusal.empty()) {
    write_diagnostic(refusal);
    std::fputs(kUsageLine, stderr);
    std::fflush(stderr);
    return kUsageStatus;
  }
  try {
    if (options.help) {
      write_out(kHelpText);
      return 0;
    }
    if (options.version) {
      write_out(std::string("brevanto ") + BREVANTO_VERSION "\n");
      return 0;
    }
    return run(options);
  } catch (const Error& error) {
    write_diagnostic(std::string(kSeverityTag) + " (" +
                     std::to_string(error.number()) + "): " + error.what());
    return error.number();
  } catch (const std::bad_alloc&) {
    write_diagnostic(std::string(kSeverityTag) + " (" +
                     std::to_string(kErrorNoMemory) + "): " + kMessageNoMemory);
    return kErrorNoMemory;
  } catch (const std::length_error&) {
    write_diagnostic(std::string(kSeverityTag) + " (" +
                     std::to_string(kErrorNoMemory) + "): " + kMessageNoMemory);
    return kErrorNoMemory;
  }
}

}  // namespace brevanto
