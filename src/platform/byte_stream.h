#pragma once
// Raw byte streams under the text-mode layer: something to read bytes from and
// something to write bytes to. Errors are errno values.

#include <cstddef>
#include <memory>
#include <string>

namespace catlog {

class byte_source {
 public:
  virtual ~byte_source() = default;
  // Reads up to `size` bytes. Returns the count read, 0 at the end of the
  // data, or -1 with `error` set.
  virtual ptrdiff_t read(char* buffer, size_t size, int& error) = 0;
};

class byte_sink {
 public:
  virtual ~byte_sink() = default;
  // Writes all `size` bytes or fails with `error` set.
  virtual bool write(const char* data, size_t size, int& error) = 0;
};

// A source over bytes held in memory, for tests and the in-memory file system.
std::unique_ptr<byte_source> make_memory_source(std::string data);

// A sink that appends to a string.
class string_sink final : public byte_sink {
 public:
  bool write(const char* data, size_t size, int&) override {
    bytes.append(data, size);
    return true;
  }
  std::string bytes;
};

}  // namespace catlog
