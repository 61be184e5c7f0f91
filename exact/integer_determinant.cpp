/*
 * Computes |det| in arbitrary precision and returns it either as a 128-bit integer, if it fits, or
 * as 64-bit limbs.
 */
#include "exact/integer_determinant.hpp"

#include <vector>

#include "arithmetic/fraction_free.hpp"

namespace brevanto {

namespace {

// |det(m)| in GMP integers, by the fraction-free elimination.
Big abs_determinant(int n, const std::int64_t* m) {
  // The determinant of an empty matrix is 1.
  if (n <= 0) return 1;
  std::vector<Big> a(static_cast<std::size_t>(n) * n);
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = widen<Big>(m[i]);
  return abs(fraction_free_determinant(n, Mat<Big>{a.data(), n}));
}

}  // namespace

bool abs_determinant_gmp(int n, const std::int64_t* m, __int128& out) {
  try {
    out = narrow<Wide>(abs_determinant(n, m));
    return true;
  } catch (const ArithmeticOverflow&) {
    return false;
  }
}

void abs_determinant_gmp(int n, const std::int64_t* m,
                         std::vector<std::uint64_t>& limbs) {
  const Big d = abs_determinant(n, m);
  // The bit length is rounded up to whole limbs: 65 bits give (65 + 63) / 64 = 2. Zero counts as
  // one bit, so its single limb is removed by the final resize.
  limbs.assign((mpz_sizeinbase(d.get_mpz_t(), 2) + 63) / 64, 0);
  std::size_t written = 0;
  if (d != 0) {
    mpz_export(limbs.data(), &written, -1, sizeof(std::uint64_t), 0, 0,
               d.get_mpz_t());
  }
  limbs.resize(written);
}

}  // namespace brevanto
