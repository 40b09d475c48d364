#pragma once

#include <QDateTime>
#include <QString>
#include <map>

// The permitted loads the site's roads allow, from config/limits.ini: a single axle, a group of close axles by its
// number of axles, the whole vehicle by its number of axles (a tractor or lorry alone, and a road train with a
// trailer), and a tolerance in percent of the measured value for the scales' accuracy.
//
//   [limits]         tolerance=0  axle=10000  group2=18000  group3=24000
//   [vehicle]        2=18000 … 9=40000
//   [road_train]     3=25000 … 9=44000
struct TAxleLimits {
    bool Loaded = false;   // a file was read without fault: compliance is checked
    QString Error;         // why a file that is there could not be used, naming its line; empty when missing
    double TolerancePercent = 0;
    int Axle = 0;          // 0: no limit given
    std::map<int, int> Group;     // by the group's number of axles
    std::map<int, int> Vehicle;   // by the number of axles, without a trailer
    std::map<int, int> RoadTrain; // by the number of axles, tractor and trailer together

    // Reads path. A missing file gives limits not Loaded and no Error; a damaged one not Loaded, with Error, and so
    // does one over 1 MB or not a regular file, refused unread. A file is read again only once it changed.
    static TAxleLimits Read(const QString& path);
    // How many times Read has read a file (not answered from what it read before).
    static quint64 FilesRead();
    // A tolerance that may be granted: a finite number of percent from 0 to 10.
    static bool SaneTolerance(double percent);
    // Reads text as the contents of file (named in the error).
    static TAxleLimits Parse(const QString& text, const QString& file);

    // The limits file in force at moment: each change of config/limits.ini is kept, with the time the station first
    // saw it (at its start), in config/limits/ (limits-yyyyMMdd-HHmmss.ini); the newest kept at or before moment is
    // the one. Before the first kept: not known (not Loaded); nothing kept at all: the file as it is now.
    static TAxleLimits InForceAt(const QString& configDir, const QDateTime& moment);
    // Keeps the current limits.ini in config/limits/ when it differs from the newest kept; called at start. What
    // went wrong (a folder that cannot be written), else empty.
    static QString KeepCurrent(const QString& configDir, const QDateTime& now = QDateTime::currentDateTime());
};
