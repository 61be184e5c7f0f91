// The watch over a library call made from Python without the interpreter
// lock (Ctrl-C and the caller's progress callback), shared by the files of
// the Python module.
#pragma once

#include <Python.h>
#include <pybind11/pybind11.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <utility>

#include "brevanto/brevanto.hpp"
#include "python/convert.hpp"

namespace brevanto_python {

// The watch over one call that runs without the interpreter lock: about
// every kWatchInterval the call's progress report takes the lock, handles
// the pending signals (Ctrl-C: KeyboardInterrupt) and calls the caller's
// progress(cells, volume), if any. A raised exception is kept and the
// call's cancellation flag set; once the call has unwound (error 69, or
// its end) the kept exception is raised in its place.
constexpr std::chrono::milliseconds kWatchInterval{50};

class CallWatch {
 public:
  explicit CallWatch(pybind11::object progress)
      : progress_(std::move(progress)) {
    options_.cancel = &cancel_;
    options_.progress_interval = kWatchInterval;
    options_.progress = [this](const brevanto::Progress& p) { report(p); };
  }
  CallWatch(const CallWatch&) = delete;
  CallWatch& operator=(const CallWatch&) = delete;
  ~CallWatch() {
    if (kept_type_ != nullptr) {
      Py_XDECREF(kept_type_);
      Py_XDECREF(kept_value_);
      Py_XDECREF(kept_traceback_);
    }
  }

  // call(options) without the interpreter lock, then the kept exception,
  // else what the call threw, else its result.
  template <class Call>
  auto run(Call&& call) -> decltype(call(std::declval<brevanto::Options&>())) {
    decltype(call(std::declval<brevanto::Options&>())) result;
    std::exception_ptr failure;
    {
      pybind11::gil_scoped_release unlocked;
      try {
        result = call(options_);
      } catch (...) {
        failure = std::current_exception();
      }
    }
    if (kept_type_ != nullptr) {
      PyErr_Restore(kept_type_, kept_value_, kept_traceback_);
      kept_type_ = kept_value_ = kept_traceback_ = nullptr;
      throw pybind11::error_already_set();
    }
    if (failure) std::rethrow_exception(failure);
    return result;
  }

 private:
  void report(const brevanto::Progress& p) {
    pybind11::gil_scoped_acquire locked;
    if (kept_type_ != nullptr) return;
    if (PyErr_CheckSignals() == 0 && progress_) {
      PyObject* answer = PyObject_CallFunctionObjArgs(
          progress_.ptr(), pybind11::int_(p.cells).ptr(),
          to_int(p.volume).ptr(), nullptr);
      Py_XDECREF(answer);
    }
    if (PyErr_Occurred()) {
      PyErr_Fetch(&kept_type_, &kept_value_, &kept_traceback_);
      cancel_.store(true);
    }
  }

  pybind11::object progress_;
  std::atomic<bool> cancel_{false};
  brevanto::Options options_;
  PyObject* kept_type_ = nullptr;
  PyObject* kept_value_ = nullptr;
  PyObject* kept_traceback_ = nullptr;
};

}  // namespace brevanto_python
