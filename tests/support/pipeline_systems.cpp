/*
 * Builds the supports that tests feed to the computation, some from formulas and some from random
 * draws, and can cut a system down or write it as input text. The random builders keep no state
 * but the caller's generator, so the sequence of draws decides the system: adding, removing or
 * reordering a draw changes what a given seed produces.
 */
#include "pipeline_systems.hpp"

#include <cstddef>
#include <string>

namespace brevanto_test {

System cyclic_system(int n) {
  System system;
  // The loop stops before n because n cyclic shifts of a full window would all be the same point;
  // the last equation is added separately.
  for (int k = 1; k < n; ++k) {
    Support support;
    for (int i = 0; i < n; ++i) {
      Point p(static_cast<std::size_t>(n), 0);
      // Sets a window of k ones starting at i and wrapping round. For n = 3, k = 2 the points are
      // (1,1,0), (0,1,1) and (1,0,1).
      for (int a = 0; a < k; ++a) p[static_cast<std::size_t>((i + a) % n)] = 1;
      support.push_back(p);
    }
    system.push_back(support);
  }
  system.push_back({Point(static_cast<std::size_t>(n), 1),
                    Point(static_cast<std::size_t>(n), 0)});
  return system;
}

System scaled_simplex_system(const std::vector<int>& scales) {
  const int n = static_cast<int>(scales.size());
  System system;
  for (int d : scales) {
    // The support starts with the origin alone. Scales {2, 3} give {(0,0), (2,0), (0,2)} and
    // {(0,0), (3,0), (0,3)}, with mixed volume 6.
    Support support{Point(static_cast<std::size_t>(n), 0)};
    for (int a = 0; a < n; ++a) {
      Point p(static_cast<std::size_t>(n), 0);
      p[static_cast<std::size_t>(a)] = d;
      support.push_back(p);
    }
    system.push_back(support);
  }
  return system;
}

System thin_sheared_system() {
  return {{{400456, 2292025, -262089, -846917},
           {526005, 1563579, -268810, -752661}},
          {{-826342, -118104, 927471, 208535},
           {-965427, 691053, 934188, 103461},
           {-1010246, 954783, 935352, 68701},
           {-1113992, 1556105, 941114, -8999},
           {-1157598, 1810353, 943032, -42111},
           {-1009583, 948267, 936211, 70004},
           {-1275430, 2495352, 948895, -130974}},
          {{53343, 796806, -266353, -828940},
           {-216967, 2367828, -252774, -1032678},
           {-147754, 1963980, -255719, -980032},
           {56601, 772241, -264630, -824786},
           {-99131, 1677774, -256951, -942294},
           {93036, 563529, -267481, -798243}},
          {{-874891, -694846, 937715, 815218},
           {-67305, 481615, -12644, 278958},
           {-52894, 515316, -73237, 267033},
           {-632804, -258058, 728407, -111690},
           {724497, 730037, -279948, 171839},
           {75451, -38676, -185803, -592448}}};
}

System cube_system(int n) {
  Support cube;
  // Bit a of the counter is coordinate a, so for n = 3 the value 5 gives (1,0,1). The shift is
  // done in int, which limits n to 30.
  for (int bits = 0; bits < (1 << n); ++bits) {
    Point p(static_cast<std::size_t>(n), 0);
    for (int a = 0; a < n; ++a)
      p[static_cast<std::size_t>(a)] = (bits >> a) & 1;
    cube.push_back(p);
  }
  return System(static_cast<std::size_t>(n), cube);
}

namespace {

int draw(std::mt19937& rng, int low, int high) {
  // Both ends are included. The standard leaves the mapping from generator to value to the
  // library, so a seed can give other systems with another standard library.
  return std::uniform_int_distribution<int>(low, high)(rng);
}

Support random_support(std::mt19937& rng, int n) {
  const int count = draw(rng, 2, n + 3);
  // Drawn once per support: one support in four, on average, takes its coordinates from -1 to 2,
  // the others from 0 to 2.
  const int low = draw(rng, 0, 3) == 0 ? -1 : 0;
  Support support;
  for (int q = 0; q < count; ++q) {
    Point p(static_cast<std::size_t>(n));
    for (int& a : p) a = draw(rng, low, 2);
    support.push_back(p);
  }
  // Values 3 to 5 add nothing, so about half of the supports stay as drawn.
  const int extra = draw(rng, 0, 5);
  if (extra == 0) {
    // A repeated point.
    support.push_back(
        support[static_cast<std::size_t>(draw(rng, 0, count - 1))]);
  } else if (extra == 1) {
    // The midpoint of the first and the last point, when it is a lattice
    // point: a point that is not a vertex of the hull.
    const Point& a = support[0];
    const Point& b = support[static_cast<std::size_t>(count - 1)];
    Point mid(static_cast<std::size_t>(n));
    bool lattice = true;
    for (std::size_t i = 0; i < mid.size(); ++i) {
      // An odd sum in one coordinate rules the midpoint out: (0,2) and (2,1) add up to 3 in the
      // second. Comparing with zero also works for negative sums, where the remainder is -1.
      lattice = lattice && (a[i] + b[i]) % 2 == 0;
      mid[i] = (a[i] + b[i]) / 2;
    }
    if (lattice) support.push_back(mid);
  } else if (extra == 2) {
    // A box corner set with its centre inside.
    support.clear();
    // The corners have coordinates 0 or 2 and are drawn independently, so they can repeat. The
    // all-ones point is the centre of the box, whether or not the drawn corners surround it.
    for (int q = 0; q < n + 1; ++q) {
      Point p(static_cast<std::size_t>(n));
      for (int& a : p) a = 2 * draw(rng, 0, 1);
      support.push_back(p);
    }
    support.push_back(Point(static_cast<std::size_t>(n), 1));
  }
  return support;
}

}  // namespace

System random_system(std::mt19937& rng, int n, SystemKind kind) {
  System system;
  if (kind == SystemKind::kUnmixed) {
    const Support support = random_support(rng, n);
    system.assign(static_cast<std::size_t>(n), support);
  } else if (kind == SystemKind::kSemiMixed) {
    const Support first = random_support(rng, n);
    const Support second = random_support(rng, n);
    // Needs n of at least 2. The range 1 to n - 1 makes each of the two supports occur at least
    // once.
    const int split = draw(rng, 1, n - 1);
    for (int k = 0; k < n; ++k) system.push_back(k < split ? first : second);
  } else {
    for (int k = 0; k < n; ++k) system.push_back(random_support(rng, n));
  }
  return system;
}

System shrink_system(System system,
                     const std::function<bool(const System&)>& still_fails) {
  // Passes repeat until one removes nothing, since a removal in a later support can make an
  // earlier point removable. Each accepted step drops a point, so the loop ends. The starting
  // system is not itself tested: the caller must know that it fails.
  bool changed = true;
  while (changed) {
    changed = false;
    for (std::size_t k = 0; k < system.size(); ++k) {
      // After a removal the next point has moved to index q, so q advances only when a point is
      // kept.
      for (std::size_t q = 0; q < system[k].size() && system[k].size() > 1;) {
        System smaller = system;
        smaller[k].erase(smaller[k].begin() + static_cast<std::ptrdiff_t>(q));
        if (still_fails(smaller)) {
          system = smaller;
          changed = true;
        } else {
          ++q;
        }
      }
    }
  }
  return system;
}

std::string input_file_text(const System& system) {
  std::string s = std::to_string(system.size()) + "\n";
  for (const Support& support : system) {
    s += std::to_string(support.size()) + "\n";
  }
  for (const Support& support : system) {
    for (const Point& p : support) {
      for (std::size_t a = 0; a < p.size(); ++a) {
        s += std::to_string(p[a]) + (a + 1 < p.size() ? " " : "\n");
      }
    }
  }
  return s;
}

}  // namespace brevanto_test
