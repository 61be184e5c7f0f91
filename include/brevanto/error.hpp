// The error of every failed library call, brevanto::Error, and the mark of
// the library's exported names; included by brevanto/brevanto.hpp.
#pragma once

#include <stdexcept>
#include <string>

#if defined(__GNUC__)
#define BREVANTO_API __attribute__((visibility("default")))
#else
#define BREVANTO_API
#endif

namespace brevanto {

// A failed call: the error number and the message text of the program's
// diagnostic line for the same fault (without the unit and file that only a
// file names). Supports and points are counted from 1 in messages, as the
// program counts them. Numbers: 41 out of memory, 95 input that no step can
// handle (no support, an empty support, a point with the wrong number of
// coordinates, a lifting of the wrong shape or not finite, more than
// 2^31 - 1 points), 69 a call cancelled through Options::cancel, 99 a
// safeguard of a numerical kernel, 179 n of 269 or more.
class BREVANTO_API Error : public std::runtime_error {
 public:
  Error(int number, const std::string& message);
  int number() const noexcept { return number_; }

 private:
  int number_;
};

}  // namespace brevanto
