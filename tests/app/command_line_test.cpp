// SPDX-License-Identifier: MIT
// The updater's command line, through the real program: --help and --version answer on standard
// output without a window or even a display, and an option that neither Qt nor the updater knows
// ends the program with Qt's usual message and status.
#include "qt_printing.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

struct answer {
    int status;
    QString out;
    QString err;
};

// Runs the updater with `arguments` on the Qt platform `platform`, with no display to open.
answer runUpdaterProgram(const QStringList& arguments, const QString& platform) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TOLVEK_UPDATE_PROGRAM), arguments);
    const bool finished = program.waitForFinished(30000);
    EXPECT_TRUE(finished) << "still running: " << arguments.join(QLatin1Char(' ')).toStdString();
    if (!finished)
        program.kill();
    program.waitForFinished();
    const int status =
        program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -program.exitCode();
    return {status, QString::fromLocal8Bit(program.readAllStandardOutput()),
            QString::fromLocal8Bit(program.readAllStandardError())};
}

// With the X11 platform and no display, anything that made the GUI application would abort.
const QString NO_DISPLAY = QStringLiteral("xcb");

TEST(CommandLine, HelpAndVersionAnswerWithoutADisplay) {
    const QString usage = QStringLiteral("Usage: ");
    const QString version = QStringLiteral("TolvekUpdate " TOLVEK_VERSION "\n");
    struct case_row {
        QStringList arguments;
        QString outStart;
    };
    const case_row cases[] = {
        {{QStringLiteral("--help")}, usage},
        {{QStringLiteral("-h")}, usage},
        {{QStringLiteral("--version")}, version},
        {{QStringLiteral("-v")}, version},
        // Qt's own options are one unknown word each before Qt takes them, not -r -e -v ...
        {{QStringLiteral("-reverse"), QStringLiteral("--help")}, usage},
        {{QStringLiteral("-platformtheme"), QStringLiteral("gtk3"), QStringLiteral("--version")},
         version},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());

        const answer result = runUpdaterProgram(row.arguments, NO_DISPLAY);

        EXPECT_EQ(result.status, 0) << result.err.toStdString();
        EXPECT_TRUE(result.out.startsWith(row.outStart)) << result.out.toStdString();
        EXPECT_EQ(result.err, QString());
    }
}

TEST(CommandLine, HelpNamesTheOptionsAndThePurpose) {
    const answer result = runUpdaterProgram({QStringLiteral("--help")}, NO_DISPLAY);

    for (const char* text : {"TolvekStation PRO", "-h, --help", "-v, --version", "zimflash(1)"})
        EXPECT_TRUE(result.out.contains(QLatin1String(text))) << text;
}

// Qt takes its own options (-platform) from the application's arguments first; what remains
// unknown is refused before the window loads.
TEST(CommandLine, UnknownOptionsEndWithTheUsualMessageAndStatus) {
    struct case_row {
        QStringList arguments;
        QString message;
    };
    const case_row cases[] = {
        {{QStringLiteral("--flash-now")}, QStringLiteral("Unknown option 'flash-now'.")},
        {{QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("-x")},
         QStringLiteral("Unknown option 'x'.")},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());

        const answer result = runUpdaterProgram(row.arguments, QStringLiteral("offscreen"));

        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.err.contains(row.message)) << result.err.toStdString();
        EXPECT_EQ(result.out, QString());
    }
}

// A batch run needs no display: with none to open, it checks the file and answers. Its options
// belong to it alone, and a wrong value is refused before anything else.
TEST(CommandLine, TheBatchRunNeedsNoDisplayAndKeepsItsOptionsToItself) {
    QTemporaryDir folder;
    const QString empty = folder.filePath(QStringLiteral("empty.bin"));
    QFile(empty).open(QIODevice::WriteOnly);
    struct case_row {
        QStringList arguments;
        int status;
        QString said;
    };
    const case_row cases[] = {
        {{QStringLiteral("--batch"), empty}, 2, QStringLiteral("The file is refused")},
        {{QStringLiteral("--serial"), QStringLiteral("TS0001")},
         1,
         QStringLiteral("--serial is an option of --batch.")},
        {{QStringLiteral("--batch"), empty, QStringLiteral("--wait-for"), QStringLiteral("two")},
         1,
         QStringLiteral("--wait-for takes a whole number")},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.arguments.join(QLatin1Char(' ')).toStdString());

        const answer result = runUpdaterProgram(row.arguments, NO_DISPLAY);

        EXPECT_EQ(result.status, row.status) << result.err.toStdString();
        EXPECT_TRUE((result.out + result.err).contains(row.said))
            << result.out.toStdString() << result.err.toStdString();
    }
}

} // namespace
