// SPDX-License-Identifier: MIT
#pragma once

// What the fuzz targets share: a reader that splits the fuzzer's bytes into the pieces a target
// needs, and checks that abort with a message, so the fuzzer and the regression tests both see a
// broken promise as a crash.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: broken promise: %s\n", __FILE__, __LINE__, #condition);   \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

// A copy of some bytes in a heap block of exactly their size, so that AddressSanitizer catches a
// read one byte past the end.
class exact_bytes {
  public:
    exact_bytes(const uint8_t* data, size_t size)
        : bytes_(std::make_unique<uint8_t[]>(size)), size_(size) {
        std::copy(data, data + size, bytes_.get());
    }
    const uint8_t* data() const { return bytes_.get(); }
    uint8_t* data() { return bytes_.get(); }
    size_t size() const { return size_; }

  private:
    std::unique_ptr<uint8_t[]> bytes_;
    size_t size_;
};

// As exact_bytes, with a terminating NUL after the bytes: a C string that ends where they end.
class exact_text {
  public:
    exact_text(const uint8_t* data, size_t size) : text_(std::make_unique<char[]>(size + 1)) {
        std::copy(data, data + size, text_.get());
        text_[size] = '\0';
    }
    const char* c_str() const { return text_.get(); }

  private:
    std::unique_ptr<char[]> text_;
};

// Hands out the input front to back; past its end every piece is empty or zero.
class fuzz_input {
  public:
    fuzz_input(const uint8_t* data, size_t size) : data_(data), left_(size) {}

    size_t left() const { return left_; }

    uint8_t byte() {
        if (left_ == 0)
            return 0;
        --left_;
        return *data_++;
    }

    // Up to `wanted` bytes, fewer at the end of the input.
    exact_bytes bytes(size_t wanted) {
        const size_t taken = std::min(wanted, left_);
        exact_bytes piece(data_, taken);
        data_ += taken;
        left_ -= taken;
        return piece;
    }

    // A piece whose length comes first, in one byte.
    exact_bytes counted_bytes() { return bytes(byte()); }

    exact_bytes rest() { return bytes(left_); }

  private:
    const uint8_t* data_;
    size_t left_;
};
