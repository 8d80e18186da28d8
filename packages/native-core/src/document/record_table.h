// record_table.h: the growable array behind each of a store's per-kind tables.
// The records are plain words, so the array lives on malloc/realloc: growing may extend
// the block where it lies, and trimming gives back the tail in place, where a vector
// would take a new block and copy the whole table for either.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

#include "node/result.h"

namespace nc {

template <typename T>
class RecordTable {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>, "records are moved by realloc");

 public:
  RecordTable() = default;
  RecordTable(RecordTable&& other) noexcept : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
    other.data_ = nullptr;
    other.size_ = other.capacity_ = 0;
  }
  RecordTable& operator=(RecordTable&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = other.data_;
      size_ = other.size_;
      capacity_ = other.capacity_;
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    return *this;
  }
  RecordTable(const RecordTable&) = delete;
  RecordTable& operator=(const RecordTable&) = delete;
  ~RecordTable() { std::free(data_); }

  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] bool empty() const { return size_ == 0; }
  [[nodiscard]] T* data() { return data_; }
  [[nodiscard]] const T* data() const { return data_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }
  const T& back() const { return data_[size_ - 1]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  // `value` may be a record of this table: it is copied before the block can move.
  void push_back(const T& value) {
    if (size_ == capacity_) {
      const T copy = value;
      grow();
      data_[size_++] = copy;
      return;
    }
    data_[size_++] = value;
  }
  void reserve(std::size_t n) {
    if (n > capacity_) reallocate(n);
  }
  // A failed trim keeps the larger block.
  void shrink_to_fit() {
    if (size_ == capacity_) return;
    if (size_ == 0) {
      reallocate(0);
      return;
    }
    if (void* trimmed = std::realloc(data_, size_ * sizeof(T))) {
      data_ = static_cast<T*>(trimmed);
      capacity_ = size_;
    }
  }

 private:
  void grow() { reallocate(capacity_ < 8 ? 16 : capacity_ * 2); }
  void reallocate(std::size_t n) {
    if (n == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    void* moved = std::realloc(data_, n * sizeof(T));
    if (moved == nullptr) throw std::bad_alloc();  // as a std::vector would; the binding decides
    data_ = static_cast<T*>(moved);
    capacity_ = n;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace nc
