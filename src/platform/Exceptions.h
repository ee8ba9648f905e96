#pragma once
// Error classes of the system. Steps throw these; the step's catch reports
// through the application log and turns them into a negative result code.
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

// Integer arithmetic that does not fit its type.
class EIntOverflow : public Exception {
public:
    EIntOverflow() : Exception("Integer overflow") {}
    explicit EIntOverflow(const std::string& m) : Exception(m) {}
};

// An index or value outside its allowed range.
class ERangeError : public Exception {
public:
    ERangeError() : Exception("Range check error") {}
    explicit ERangeError(const std::string& m) : Exception(m) {}
};

// A text that does not hold the number or date it should.
class EConvertError : public Exception {
public:
    explicit EConvertError(const std::string& m) : Exception(m) {}
};

// File and folder failures.
class EInOutError : public Exception {
public:
    explicit EInOutError(const std::string& m) : Exception(m) {}
};
