#pragma once

#include <QString>
#include <chrono>

// A progress bar on the terminal for a long count of rows: "weighs.dbf  [#######·············]  35 %". Drawn on
// standard error only when that is a terminal, at most ten times a second; nothing at all otherwise, so that
// logs and pipes get only the report.
class TProgress {
public:
    TProgress(const QString& label, qint64 total);
    ~TProgress();

    void Step(qint64 done);
    // Takes the bar off the line before something else is printed there; the next step draws it again.
    void Clear();

private:
    void Draw(qint64 done);

    QString Label;
    qint64 Total;
    bool Shown;
    bool Drawn = false;
    std::chrono::steady_clock::time_point Last{};
};
