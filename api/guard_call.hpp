// The boundary of every public call.
#pragma once

#include <new>
#include <utility>

#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"

namespace brevanto {

// Runs `body` and returns its result; an allocation that the standard
// library refuses (std::bad_alloc) becomes Error kErrorNoMemory, as the
// program's own tables report it.
template <class Body>
auto guard_call(Body&& body) -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    throw Error(kErrorNoMemory, kMessageNoMemory);
  }
}

}  // namespace brevanto
