#pragma once

#include <string>

// Raises an Exception whose message says where in the source it was raised:
//   "<source file> (<line>)\r\n<function>\r\n<formatted text>"
class MacroThrowException {
public:
    MacroThrowException(const char* sourceFile, const char* functionName, int line);

    [[noreturn]] void Throw(const char* format, ...) __attribute__((format(printf, 2, 3)));

    const std::string& Message() const { return Text; }

    // "Class::Method" (or a free function's name) out of the compiler's full signature of a function, without
    // its return type and parameters.
    static std::string FunctionName(const char* prettyFunction);

private:
    std::string Text;
};

// Starts a located exception at the place where it is written. The build maps __FILE__ to the path inside the source
// tree, so a message names "reporter/FreeReportForm.cpp", not a folder of the machine it was built on.
#define LOCATED_EXCEPTION() \
    MacroThrowException(__FILE__, MacroThrowException::FunctionName(__PRETTY_FUNCTION__).c_str(), __LINE__)
