// A run's cells handed on while the search finds them: the sink of the run's
// cell store (run_phases), which then keeps a window of cells only. Their
// volumes are summed into run.mixed_volume as they pass, and each block goes
// on to `next` (the cell file, say). The destructor detaches it from the
// store.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "api/run_data.hpp"
#include "common/cell_store.hpp"
#include "parallel/cell_spill.hpp"

namespace brevanto {

class RunCellStream : public CellSink {
 public:
  // `next` (may be null): the receiver of every block, restart included.
  RunCellStream(RunData& run, CellSink* next) : run_(run), next_(next) {}
  RunCellStream(const RunCellStream&) = delete;
  RunCellStream& operator=(const RunCellStream&) = delete;
  ~RunCellStream() override;

  // The block's volume.
  void prepare(CIMat cells, std::int32_t count,
               PreparedCells& out) const override;
  void take(CIMat cells, std::int64_t first, std::int32_t count,
            const PreparedCells* prepared) override;
  void restart() override;
  // The run's spill (parallel/cell_spill.hpp), made at the first call; null
  // where none can be made.
  CellSpill* spill() override;

 private:
  CIMat user_points() const;

  RunData& run_;
  CellSink* next_;
  std::once_flag spill_once_;
  std::unique_ptr<CellSpill> spill_;
};

}  // namespace brevanto
