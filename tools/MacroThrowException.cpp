/*
 * Builds the message of a located exception. The constructor writes the source file, line and
 * function name, then Throw appends the formatted text and raises Exception with the whole
 * message.
 */
#include "MacroThrowException.h"

#include "Exception.h"
#include "FormatV.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

MacroThrowException::MacroThrowException(const char* sourceFile, const char* functionName, int line) {
    Text = std::string(sourceFile ? sourceFile : "") + " (" + std::to_string(line) + ")\r\n" +
           (functionName ? functionName : "") + "\r\n";
}

void MacroThrowException::Throw(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Text += FormatV(format ? format : "", args);
    va_end(args);
    throw Exception(Text);
}

std::string MacroThrowException::FunctionName(const char* prettyFunction) {
    const std::string signature = prettyFunction ? prettyFunction : "";
    // the parameter list starts at the first "(" outside template arguments; the name ends there
    int depth = 0;
    size_t end = signature.size();
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        if (c == '<')
            ++depth;
        else if (c == '>' && depth > 0)
            --depth;
        else if (c == '(' && depth == 0) {
            end = i;
            break;
        }
    }
    // the return type ends at the last blank outside template arguments before the name
    size_t begin = 0;
    depth = 0;
    // For example, "void Foo<int, char>::Bar(int)" ends the name at the "(" after the template
    // arguments. The backward walk passes the blank inside the angle brackets and yields "Foo<int,
    // char>::Bar".
    for (size_t i = end; i-- > 0;) {
        const char c = signature[i];
        if (c == '>')
            ++depth;
        else if (c == '<' && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0) {
            begin = i + 1;
            break;
        }
    }
    // When no blank is found, begin stays 0 and everything before the "(" is the name.
    return signature.substr(begin, end - begin);
}
