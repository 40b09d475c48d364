#pragma once

#include "VykApplication.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

// main() of a test program that prints: a CUPS scheduler of its own (private-cups.sh, one queue "tarvis" keeping
// each job as <folder>/out/job.pdf) is started before anything in the process asks for printers, since the printing
// library keeps the first server it was told; it is stopped when the tests are over. folder and running tell the
// tests where and whether it runs.
inline int RunTestsWithPrivateCups(int argc, char** argv, const QString& script, QString& folder, bool& running) {
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS(); // listing starts no scheduler
    QTemporaryDir cups(QDir::tempPath() + QStringLiteral("/vyk-cups.XXXXXX"));
    folder = cups.path();
    {
        QProcess start;
        start.start(script, {QStringLiteral("start"), folder});
        start.waitForFinished(30000);
        const QByteArray socket = start.readAllStandardOutput().trimmed();
        running = start.exitCode() == 0 && !socket.isEmpty();
        if (running)
            qputenv("CUPS_SERVER", socket);
        else
            std::fprintf(stderr, "private CUPS: %s\n", start.readAllStandardError().constData());
    }
    qputenv("LANG", "ru_RU.UTF-8");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int code = 0;
    {
        TVykApplication application(argc, argv);
        code = RUN_ALL_TESTS();
    }
    QProcess::execute(script, {QStringLiteral("stop"), folder});
    return code;
}
