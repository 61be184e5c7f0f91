// The boundary of every public call.
#pragma once

#include <new>
#include <stdexcept>
#include <utility>

#include "brevanto/brevanto.hpp"
#include "common/errors.hpp"

namespace brevanto {

// Runs `body` and returns its result; an allocation that the standard
// library refuses (std::bad_alloc), or a container asked for more than it
// can ever hold (std::length_error), becomes Error kErrorNoMemory, as the
// program reports both.
template <class Body>
auto guard_call(Body&& body) -> decltype(body()) {
  try {
    return std::forward<Body>(body)();
  } catch (const std::bad_alloc&) {
    throw Error(kErrorNoMemory, kMessageNoMemory);
  } catch (const std::length_error&) {
    throw Error(kErrorNoMemory, kMessageNoMemory);
  }
}

}  // namespace brevanto
