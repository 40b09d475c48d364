/*
 * Draws a bar that rewrites itself on one line of stderr by starting each write with a carriage
 * return. Whether it is drawn at all is settled once, in the constructor. Step limits how often it
 * is redrawn, Clear erases it so other output can be printed, and the destructor draws it full
 * before erasing it.
 */
#include "Progress.h"

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kWidth = 30;
constexpr qint64 kRowsWorthABar = 10000; // smaller tables are read before anyone could look at a bar
}

TProgress::TProgress(const QString& label, qint64 total)
    : Label(label), Total(total), Shown(total >= kRowsWorthABar && isatty(STDERR_FILENO)) {}

TProgress::~TProgress() {
    if (Shown) {
        Draw(Total);
        std::fputs("\r\033[K", stderr); // the report line takes the bar's place
        std::fflush(stderr);
    }
}

void TProgress::Clear() {
    if (!Drawn)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    Drawn = false;
}

void TProgress::Step(qint64 done) {
    // The first step draws at once. After that, only a multiple of 1024, such as done = 2048, goes
    // on to read the clock.
    if (!Shown || ((done & 1023) != 0 && Drawn))
        return;
    const auto now = std::chrono::steady_clock::now();
    if (Drawn && now - Last < std::chrono::milliseconds(100))
        return;
    Last = now;
    Draw(done);
}

void TProgress::Draw(qint64 done) {
    // With Total 1000 and done 350 the bar has 10 of its 30 marks filled and shows 35 %; a Total
    // of 0 draws a full bar.
    const int filled = Total > 0 ? int(done * kWidth / Total) : kWidth;
    const int percent = Total > 0 ? int(done * 100 / Total) : 100;
    const QString bar = QString(filled, QLatin1Char('#')) + QString(kWidth - filled, QChar(0x00B7));
    std::fprintf(stderr, "\r%s  [%s] %3d %%", Label.toUtf8().constData(), bar.toUtf8().constData(), percent);
    std::fflush(stderr);
    Drawn = true;
}
