// Owned storage for the program's tables.
//
// Table<T> holds `count` elements taken zeroed from the allocator (calloc
// through the platform seam),
// which for large tables maps fresh zero pages from the operating system
// instead of writing every byte: memory then follows what a run really
// touches. A failed allocation is the fatal out-of-memory stop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "common/arrays.hpp"
#include "common/errors.hpp"
#include "common/fatal.hpp"
#include "common/platform.hpp"

namespace brevanto {

// count * size, or a fatal out-of-memory stop when the product overflows.
inline std::size_t checked_bytes(std::size_t count, std::size_t size) {
  if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
    fatal_stop(kErrorNoMemory, kMessageNoMemory);
  }
  return count * size;
}

template <class T>
class Table {
 public:
  Table() = default;
  explicit Table(std::size_t count) { allocate(count); }
  ~Table() { std::free(p_); }
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;
  Table(Table&& other) noexcept : p_(other.p_), count_(other.count_) {
    other.p_ = nullptr;
    other.count_ = 0;
  }
  Table& operator=(Table&& other) noexcept {
    if (this != &other) {
      std::free(p_);
      p_ = other.p_;
      count_ = other.count_;
      other.p_ = nullptr;
      other.count_ = 0;
    }
    return *this;
  }

  // Replaces the content by `count` zero elements.
  void allocate(std::size_t count) {
    std::free(p_);
    p_ = nullptr;
    count_ = 0;
    checked_bytes(count, sizeof(T));
    // calloc(0) may return null; keep a valid pointer for empty tables.
    void* q = platform_allocate_zeroed(count == 0 ? 1 : count, sizeof(T));
    if (q == nullptr) fatal_stop(kErrorNoMemory, kMessageNoMemory);
    p_ = static_cast<T*>(q);
    count_ = count;
  }

  // Grows to `count` elements keeping the first size() ones. Elements past
  // the old size are NOT zeroed (that would touch every new page); callers
  // write before they read.
  void grow(std::size_t count) {
    if (count <= count_) return;
    const std::size_t bytes = checked_bytes(count, sizeof(T));
    void* q = platform_reallocate(p_, bytes);
    if (q == nullptr) fatal_stop(kErrorNoMemory, kMessageNoMemory);
    p_ = static_cast<T*>(q);
    count_ = count;
  }

  T* data() const { return p_; }
  std::size_t size() const { return count_; }
  Vec<T> vec() const { return Vec<T>{p_}; }
  Mat<T> mat(int ld) const { return Mat<T>{p_, ld}; }

 private:
  T* p_ = nullptr;
  std::size_t count_ = 0;
};

}  // namespace brevanto
