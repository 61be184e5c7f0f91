// Event times that tie: the symbolic perturbation (the lifting of the point
// of priority p raised by eps^p) orders them. Part of
// homotopy/traversal.hpp.
#pragma once

#include "common/fatal.hpp"
#include "homotopy/traversal.hpp"

namespace brevanto {

namespace {

// The eps expansion of D * slack(c) for point c of support i (sparse): +D h(c)
// at pi(c); -N h(a_i) at pi(a_i); (N - D) h(b_i) at pi(b_i); for j != i,
// -Y_j h(a_j) at pi(a_j) and +Y_j h(b_j) at pi(b_j), with Y_j = <c - a_i,
// G_col_j> and N = <c - b_i, G_col_i>; h is the perturbation's factor of a
// point, the same at each of its appearances, so it is left out (all that
// is compared is the ratio of two coefficients at one priority). Sorted by
// priority into coef and prio (2n + 1 each); returns the count.
template <class T>
int Traversal<T>::coefficients(int i, int c, const Node& node, Acc* coef,
                               int* prio) {
  const int n = n_;
  const int k = node.stage;
  const int* pairs = node.pairs;
  const T* adj = node.adj;
  const int a = pairs[2 * i];
  const int b = pairs[2 * i + 1];
  const T* pa = coord(i, a, k);
  const T* pc = coord(i, c, k);
  int count = 0;
  auto put = [&](int pr, AccArg value) {
    prio[count] = pr;
    coef[count] = value;
    ++count;
  };
  for (int r = 0; r < n; ++r) edge_change_[r] = narrow<T>(wsub(pc[r], pa[r]));
  const Acc numerator = gamma_numerator(i, b, c, k, adj);
  put(priority(i, c), Acc(node.det));
  put(priority(i, a), wsub(0, Acc(narrow<T>(numerator))));
  put(priority(i, b), Acc(narrow<T>(wsub(numerator, node.det))));
  for (int j = 0; j < n; ++j) {
    if (j == i) continue;
    const T y = dot(edge_change_.data(), &adj[j * n], n);
    put(priority(j, pairs[2 * j]), wsub(0, Acc(y)));
    put(priority(j, pairs[2 * j + 1]), Acc(y));
  }
  for (int x = 1; x < count; ++x) {  // insertion sort by priority
    const int pr = prio[x];
    const Acc v = coef[x];
    int y = x - 1;
    while (y >= 0 && prio[y] > pr) {
      prio[y + 1] = prio[y];
      coef[y + 1] = coef[y];
      --y;
    }
    prio[y + 1] = pr;
    coef[y + 1] = v;
  }
  return count;
}

// Whether the event of `first` comes strictly before that of `second` when
// their times are equal. Both slacks fall (s1 has the sign of -D for both),
// t = -s0 / s1: t_first < t_second iff s0_second s1_first < s0_first
// s1_second (consider() decides that), and on equality the first priority
// where the eps coefficients differ decides the same way.
template <class T>
__attribute__((noinline)) bool Traversal<T>::earlier_at_equal_times(
    const Event& first, const Event& second, const Node& node) {
  ++stats_.perturbation_ties;
  const int count_first =
      coefficients(first.support, first.point, node, expansion_first_.data(),
                   priority_first_.data());
  const int count_second =
      coefficients(second.support, second.point, node, expansion_second_.data(),
                   priority_second_.data());
  int x = 0;
  int y = 0;
  // Walk both sorted expansions together, priority by priority.
  while (x < count_first || y < count_second) {
    Acc coef_first = 0;
    Acc coef_second = 0;
    if (y >= count_second ||
        (x < count_first && priority_first_[x] < priority_second_[y])) {
      coef_first = expansion_first_[x++];
    } else if (x >= count_first || priority_second_[y] < priority_first_[x]) {
      coef_second = expansion_second_[y++];
    } else {
      coef_first = expansion_first_[x++];
      coef_second = expansion_second_[y++];
    }
    const int order =
        compare_products(coef_second, first.s1, coef_first, second.s1);
    if (order != 0) return order < 0;
  }
  fatal_internal("homotopy event times tie under the perturbation");
}

}  // namespace

}  // namespace brevanto
