#pragma once
// The outcome of a step that can fail, as one value: success, or an error
// code (errors.h: the host's errno value or one of our own) with the action
// that failed ("open", "read", "create", "write", "remove", "search") and the
// DOS path it concerns. Each layer hands the value up, naming the action or
// the path where it knows them better than the layer below, and the one that
// decides what the failure means writes it, always through message().
//
// result<T> is a T or the status that kept it from being made, in the
// manner of C++23's std::expected<T, status>.

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace catlog {

class [[nodiscard]] status {
 public:
  // Success.
  status() = default;
  // A failure when `code` is not 0.
  explicit status(int code, std::string_view action = {}, std::string_view path = {})
      : code_(code), action_(action), path_(path) {}

  bool ok() const { return code_ == 0; }
  int code() const { return code_; }
  const std::string& action() const { return action_; }
  const std::string& path() const { return path_; }

  // The same failure said of `action` on `path`: a wrapper names the path
  // its caller gave, a writer calls a failed close a failed write.
  status about(std::string_view action, std::string_view path) const {
    return status(code_, action, path);
  }
  status about_path(std::string_view path) const { return status(code_, action_, path); }

  // "cant <action> <path>: <error text>", the one form of a failed file step.
  std::string message() const;

 private:
  int code_ = 0;
  std::string action_;
  std::string path_;
};

template <class T>
class [[nodiscard]] result {
 public:
  template <class U>
  requires std::is_constructible_v<T, U&&> result(U&& value) : value_(std::forward<U>(value)) {}
  // `failure` must not be ok().
  result(status failure) : failure_(std::move(failure)) {}

  bool ok() const { return failure_.ok(); }
  explicit operator bool() const { return ok(); }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  T* operator->() { return &value_; }
  const status& error() const { return failure_; }
  T value_or(T otherwise) const { return ok() ? value_ : std::move(otherwise); }

 private:
  T value_{};
  status failure_;
};

}  // namespace catlog
