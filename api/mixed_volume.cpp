/*
 * Computes the mixed volume of a list of supports. The two shorter overloads fill in defaults and
 * forward to one routine, which passes a single RunData through every stage in order. The total
 * comes from the control's finish() or, when that returns null, from adding up the cells.
 */
#include "api/compute_cells.hpp"
#include "api/exact_volume.hpp"
#include "api/guard_call.hpp"
#include "api/load_supports.hpp"
#include "api/run_control.hpp"
#include "api/run_data.hpp"
#include "brevanto/brevanto.hpp"

namespace brevanto {

Volume mixed_volume(const Supports& supports) {
  return mixed_volume(supports, Options{});
}

Volume mixed_volume(const Supports& supports, const Options& options) {
  return compute_mixed_volume(supports, options, RunSettings{});
}

Volume compute_mixed_volume(const Supports& supports, const Options& options,
                            const RunSettings& settings) {
  return guard_call([&] {
    RunData run;
    // Set before the control is built, since its constructor takes run.
    run.settings = settings;
    RunControl control(run, options);
    control.check();
    load_supports(supports, run);
    filter_run_supports(run, /*volume_only=*/true);
    control.check();
    lift_from_seed(run, 0);
    order_run_supports(run);
    create_run_cell_store(run);
    enumerate_run_cells(run);
    // The reports have summed the volumes already.
    if (const Volume* reported = control.finish()) return *reported;
    MixedVolume sum;
    MixedVolume volume;
    // Cells count from 1, so the bound is inclusive; with no cells, sum is converted as
    // constructed.
    for (int k = 1; k <= run.cell_count; ++k) {
      run_cell_volume(run, k, volume);
      sum.add(volume);
    }
    return to_volume(sum);
  });
}

}  // namespace brevanto
