// output_buffer.h: the byte buffer the serializer writes into.
// Memory from malloc, never zero-filled, grown by doubling; the writer asks for room
// once per piece and then writes through a plain pointer. The bytes can be handed over
// to a new owner (who frees them with std::free), which is how a large result becomes a
// JavaScript string without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace nc::serializer {

class OutputBuffer {
 public:
  OutputBuffer() = default;
  OutputBuffer(OutputBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        hint_(other.hint_),
        top_(std::exchange(other.top_, 0)) {}
  OutputBuffer& operator=(OutputBuffer&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      hint_ = other.hint_;
      top_ = std::exchange(other.top_, 0);
    }
    return *this;
  }
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() { std::free(data_); }

  [[nodiscard]] char* data() { return data_; }
  [[nodiscard]] const char* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }
  [[nodiscard]] std::size_t capacity() const { return capacity_; }
  [[nodiscard]] std::string_view view() const { return {data_, size_}; }

  void clear() {
    size_ = 0;
    top_ = 0;
  }
  // Drops the bytes after the first n (n <= size()).
  void truncate(std::size_t n) { size_ = n; }

  // An upper bound of every byte held, for readers that pick a string form by it;
  // unknown_top when a writer did not say. Every write makes it unknown, and a writer
  // that tracks its bytes sets it afterwards (set_top).
  static constexpr std::uint8_t unknown_top = 0xFF;
  [[nodiscard]] std::uint8_t top() const { return top_; }
  void set_top(std::uint8_t top) { top_ = top; }

  // Room for at least n more bytes after the end; size() is unchanged until commit.
  [[nodiscard]] char* room(std::size_t n) {
    if (capacity_ - size_ < n) [[unlikely]]
      grow(n);
    return data_ + size_;
  }
  // Ends the bytes at `end`, a pointer into the room last asked for.
  void commit(char* end) {
    size_ = static_cast<std::size_t>(end - data_);
    top_ = unknown_top;
  }

  void append(std::string_view text) {
    char* p = room(text.size());
    if (!text.empty()) std::memcpy(p, text.data(), text.size());
    size_ += text.size();
    top_ = unknown_top;
  }

  // The bytes, trimmed to size() and owned by the caller from now on (std::free); this
  // buffer is left empty and takes fresh memory, sized like the last result, when
  // next written to.
  [[nodiscard]] char* release();
  // Gives the memory back.
  void reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    top_ = 0;
  }

 private:
  void grow(std::size_t n);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t hint_ = 0;  // the size of the last released result
  std::uint8_t top_ = 0;  // see top()
};

}  // namespace nc::serializer
