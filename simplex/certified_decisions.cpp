/*
 * Allocates fresh certificates and supplies the trace hook, an empty function unless
 * BREVANTO_TRACE_EXACT is defined.
 */
#include "simplex/certified_decisions.hpp"

#include <cstdio>

namespace brevanto {

std::shared_ptr<BasisCertificate> make_basis_certificate() {
  return std::make_shared<BasisCertificate>();
}

#ifdef BREVANTO_TRACE_EXACT
void trace_exact(ExactKind kind, const char* detail) {
  // Indexed by the ExactKind value, so the order must match the enum.
  static const char* const names[] = {
      "pricing", "ratio",        "completion-sign", "completion-ratio",
      "pair",    "lowest-point", "refresh"};
  std::fprintf(stderr, "exact %s %s\n", names[static_cast<int>(kind)], detail);
}
#else
void trace_exact(ExactKind, const char*) {}
#endif

}  // namespace brevanto
