// 1-based, column-major views over caller-owned storage.
//
// A view never owns memory: the caller allocates (usually through Table in
// table.hpp) and passes views by value. Indexing follows the 1-based
// convention of every algorithm in this program: v(1) is the first element,
// m(i, j) is row i of column j, and column j of an ld-row matrix is ld
// consecutive elements.
#pragma once

#include <cstddef>
#include <cstdint>

namespace brevanto {

// Vec<T>: 1-based vector view; v(i) = p[i - 1].
template <class T>
struct Vec {
  T* p = nullptr;

  T& operator()(int i) const { return p[static_cast<std::ptrdiff_t>(i) - 1]; }
  operator Vec<const T>() const { return Vec<const T>{p}; }
};

// Mat<T>: 1-based column-major matrix view with leading dimension ld;
// m(i, j) = p[(i - 1) + (j - 1) * ld].
template <class T>
struct Mat {
  T* p = nullptr;
  int ld = 0;

  T& operator()(int i, int j) const {
    return p[(static_cast<std::ptrdiff_t>(i) - 1) +
             (static_cast<std::ptrdiff_t>(j) - 1) * ld];
  }
  // Column j as a 1-based vector view.
  Vec<T> col(int j) const {
    return Vec<T>{p + (static_cast<std::ptrdiff_t>(j) - 1) * ld};
  }
  operator Mat<const T>() const { return Mat<const T>{p, ld}; }
};

using IVec = Vec<std::int32_t>;
using CIVec = Vec<const std::int32_t>;
using DVec = Vec<double>;
using CDVec = Vec<const double>;
using IMat = Mat<std::int32_t>;
using CIMat = Mat<const std::int32_t>;
using DMat = Mat<double>;
using CDMat = Mat<const double>;

// sum over k = first..last of a(k) b(k), added in row order from 0.0.
inline double sum_products(int first, int last, CDVec a, CDVec b) {
  double s = 0.0;
  for (int k = first; k <= last; ++k) s += a(k) * b(k);
  return s;
}

}  // namespace brevanto
