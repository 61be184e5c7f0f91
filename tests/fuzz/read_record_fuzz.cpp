// libFuzzer target for the input reader: the first byte picks the number of
// values per read (1..8), the rest is the file's bytes. Reads run until the
// first error; each successful read must move the cursor forward within the
// bytes and name a gap position within the read.
//
//   cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DBREVANTO_FUZZ=ON
//   cmake --build build-fuzz --target fuzz_read_record
//   build-fuzz/fuzz_read_record -max_total_time=600 corpus/
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "io/read_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  using namespace brevanto;
  if (size < 1) return 0;
  const int k = 1 + data[0] % 8;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1),
                               size - 1);
  InputCursor cursor{bytes, 0};
  std::int32_t values[8] = {};
  for (int reads = 0; reads < 256; ++reads) {
    ReadGap gap;
    const std::size_t before = cursor.line;
    if (read_record(cursor, IVec{values}, k, gap) != 0) break;
    if (cursor.line <= before || cursor.line > bytes.size()) __builtin_trap();
    if (gap.position < 0 || gap.position > k) __builtin_trap();
  }
  std::int32_t value = 0;
  parse_value(bytes.substr(0, 80), value);
  return 0;
}
