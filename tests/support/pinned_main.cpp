// brevanto_pinned: the program with pinned clocks and injected file faults,
// for byte-exact end-to-end tests. Options (all optional):
//   --wall=SECONDS        pin the wall clock (32-bit integer)
//   --elapsed=MS          pin the elapsed-time clock (32-bit integer)
//   --cpu=SECONDS         pin the CPU clock (a real)
//   --cpu-step=SECONDS    advance the pinned CPU clock by this after a reading
//   --engine=NAME         reference or homotopy: force that search engine
//   --no-reduction        never take reduced coordinates (the floating
//                         kernels see the user's points)
//   --fault=KIND:SUFFIX   KIND one of open-denied, read-only, write-fails,
//                         write-stalls, read-fails, sync-fails; applies to
//                         paths ending in SUFFIX
//   --fault=alloc:BYTES   every table allocation of BYTES bytes or more is
//                         refused (the platform seam)
//   --fault=new:BYTES     operator new refuses every request of BYTES bytes
//                         or more, as an exhausted allocator does: it calls
//                         the new-handler, else throws std::bad_alloc
//   --fault=threads:COUNT COUNT thread starts go through, every later one
//                         is refused as by a system without room for it
//   --fault=confirm:lose-cell  the confirming enumeration of a forced
//                         reference search loses its last cell
// A bad option ends the process with status 2 before anything runs.
// Built with BREVANTO_PINNED_MPI it is brevanto_pinned_mpi, the MPI
// program pinned alike (every process takes the same options).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "api/run_data.hpp"
#include "common/platform.hpp"
#include "driver/run_program.hpp"
#ifdef BREVANTO_PINNED_MPI
#include "mpi/run_program_mpi.hpp"
#endif

namespace {

std::size_t g_new_refused_from = 0;  // 0: operator new refuses nothing

// The confirming search of --fault=confirm:lose-cell: the program's own,
// less its last cell.
void confirming_search_losing_a_cell(const brevanto::RunData& run,
                                     brevanto::CellStore& cells,
                                     std::int32_t& count) {
  brevanto::exact_confirming_search(run, cells, count);
  if (count > 0) --count;
}

}  // namespace

// The replaceable global allocation functions, with the refusal above.
void* operator new(std::size_t size) {
  for (;;) {
    void* p = g_new_refused_from != 0 && size >= g_new_refused_from
                  ? nullptr
                  : std::malloc(size == 0 ? 1 : size);
    if (p != nullptr) return p;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

[[noreturn]] void usage(const std::string& arg) {
  std::fprintf(stderr, "brevanto_pinned: bad option '%s'\n", arg.c_str());
  std::exit(2);
}

bool option_value(const std::string& arg, const char* name,
                  std::string& value) {
  const std::string prefix = std::string(name) + "=";
  if (arg.compare(0, prefix.size(), prefix) != 0) return false;
  value = arg.substr(prefix.size());
  return true;
}

long parse_long(const std::string& arg, const std::string& text) {
  char* end = nullptr;
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0') usage(arg);
  return v;
}

double parse_double(const std::string& arg, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0') usage(arg);
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brevanto;
  bool cpu_pinned = false;
  double cpu = 0.0;
  double cpu_step = 0.0;
  RunSettings settings;
  for (int a = 1; a < argc; ++a) {
    const std::string arg = argv[a];
    std::string value;
    if (option_value(arg, "--wall", value)) {
      platform_pin_wall_seconds(
          static_cast<std::int32_t>(parse_long(arg, value)));
    } else if (option_value(arg, "--elapsed", value)) {
      platform_pin_elapsed_ms(
          static_cast<std::int32_t>(parse_long(arg, value)));
    } else if (option_value(arg, "--cpu", value)) {
      cpu_pinned = true;
      cpu = parse_double(arg, value);
    } else if (option_value(arg, "--cpu-step", value)) {
      cpu_pinned = true;
      cpu_step = parse_double(arg, value);
    } else if (option_value(arg, "--engine", value)) {
      if (value == "reference") {
        settings.engine = SearchEngine::kReference;
      } else if (value == "homotopy") {
        settings.engine = SearchEngine::kHomotopy;
      } else {
        usage(arg);
      }
    } else if (arg == "--no-reduction") {
      settings.lattice_reduction = false;
    } else if (option_value(arg, "--fault", value)) {
      const std::size_t colon = value.find(':');
      if (colon == std::string::npos) usage(arg);
      const std::string kind = value.substr(0, colon);
      const std::string suffix = value.substr(colon + 1);
      if (kind == "open-denied") {
        platform_inject_fault(suffix, FileFault::kOpenDenied);
      } else if (kind == "read-only") {
        platform_inject_fault(suffix, FileFault::kOpenReadOnly);
      } else if (kind == "write-fails") {
        platform_inject_fault(suffix, FileFault::kWriteFails);
      } else if (kind == "write-stalls") {
        platform_inject_fault(suffix, FileFault::kWriteStalls);
      } else if (kind == "read-fails") {
        platform_inject_fault(suffix, FileFault::kReadFails);
      } else if (kind == "sync-fails") {
        platform_inject_fault(suffix, FileFault::kSyncFails);
      } else if (kind == "alloc") {
        platform_refuse_allocations_from(
            static_cast<std::size_t>(parse_long(arg, suffix)));
      } else if (kind == "threads") {
        platform_refuse_threads_after(
            static_cast<int>(parse_long(arg, suffix)));
      } else if (kind == "confirm" && suffix == "lose-cell") {
        settings.confirming_search = confirming_search_losing_a_cell;
      } else if (kind == "new") {
        g_new_refused_from = static_cast<std::size_t>(parse_long(arg, suffix));
      } else {
        usage(arg);
      }
    } else {
      usage(arg);
    }
  }
  if (cpu_pinned) platform_pin_cpu_seconds(cpu, cpu_step);
#ifdef BREVANTO_PINNED_MPI
  return run_program_mpi(argc, argv, settings);
#else
  return run_program(settings);
#endif
}
