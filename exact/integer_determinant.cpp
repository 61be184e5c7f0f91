#include "exact/integer_determinant.hpp"

#include <gmpxx.h>

#include <vector>

namespace brevanto {

namespace {

mpz_class from_int64(std::int64_t v) {
  // Through two 32-bit halves: mpz_class has no portable 64-bit constructor.
  const bool negative = v < 0;
  const std::uint64_t u = negative ? ~static_cast<std::uint64_t>(v) + 1
                                   : static_cast<std::uint64_t>(v);
  mpz_class z = static_cast<unsigned long>(u >> 32);
  z <<= 32;
  z += static_cast<unsigned long>(u & 0xffffffffu);
  return negative ? mpz_class(-z) : z;
}

// |det(m)| by fraction-free elimination; the intermediate entries are
// minors of m.
mpz_class bareiss_abs_determinant(int n, const std::int64_t* m) {
  if (n <= 0) return 1;
  std::vector<mpz_class> a(static_cast<std::size_t>(n) * n);
  const auto at = [&](int r, int c) -> mpz_class& {
    return a[static_cast<std::size_t>(c) * n + r];
  };
  for (int c = 0; c < n; ++c)
    for (int r = 0; r < n; ++r)
      at(r, c) = from_int64(m[static_cast<std::size_t>(c) * n + r]);
  mpz_class previous = 1;
  for (int k = 0; k < n - 1; ++k) {
    int p = k;
    while (p < n && at(p, k) == 0) ++p;
    if (p == n) return 0;
    if (p != k)
      for (int c = 0; c < n; ++c) std::swap(at(p, c), at(k, c));
    for (int r = k + 1; r < n; ++r) {
      for (int c = k + 1; c < n; ++c) {
        at(r, c) = at(r, c) * at(k, k) - at(r, k) * at(k, c);
        mpz_divexact(at(r, c).get_mpz_t(), at(r, c).get_mpz_t(),
                     previous.get_mpz_t());
      }
      at(r, k) = 0;
    }
    previous = at(k, k);
  }
  return abs(at(n - 1, n - 1));
}

}  // namespace

bool abs_determinant_gmp(int n, const std::int64_t* m, __int128& out) {
  const mpz_class d = bareiss_abs_determinant(n, m);
  if (mpz_sizeinbase(d.get_mpz_t(), 2) > 127) return false;
  // Two 63-bit halves.
  const mpz_class high = d >> 63;
  const mpz_class low = d - (high << 63);
  out = (static_cast<__int128>(high.get_ui()) << 63) +
        static_cast<__int128>(low.get_ui());
  return true;
}

void abs_determinant_gmp(int n, const std::int64_t* m,
                         std::vector<std::uint64_t>& limbs) {
  const mpz_class d = bareiss_abs_determinant(n, m);
  limbs.assign((mpz_sizeinbase(d.get_mpz_t(), 2) + 63) / 64, 0);
  std::size_t written = 0;
  if (d != 0) {
    mpz_export(limbs.data(), &written, -1, sizeof(std::uint64_t), 0, 0,
               d.get_mpz_t());
  }
  limbs.resize(written);
}

}  // namespace brevanto
