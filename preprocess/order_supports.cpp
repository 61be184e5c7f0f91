#include "preprocess/order_supports.hpp"

namespace brevanto {

// Placeholder until the ordering lands: keeps the input order.
void order_supports(int n, int, IVec vertex_counts, IMat, IVec first_labels,
                    IVec last_labels, DVec) {
  int next = 1;
  for (int k = 1; k <= n; ++k) {
    first_labels(k) = next;
    next += vertex_counts(k);
    last_labels(k) = next - 1;
  }
}

}  // namespace brevanto
