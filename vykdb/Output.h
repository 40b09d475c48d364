#pragma once

#include <QString>
#include <cstdio>

// One line of the tool's output.
inline void Print(FILE* stream, const QString& text) {
    std::fprintf(stream, "%s\n", text.toUtf8().constData());
}
