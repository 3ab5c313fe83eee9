// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "app/startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

namespace {

void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QCoreApplication::translate(
        "CommandLine",
        "Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.\n"
        "Without options it opens the updater's window; zimflash(1) does the same from the "
        "command line."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QCoreApplication::translate("CommandLine",
                                    "The firmware image to choose at start (a raw *.bin file)."),
        QStringLiteral("[file]"));
}

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

void answerHelpOrVersion(int argc, char** argv) {
    QCommandLineParser parser;
    describeOptions(parser);
    // Qt has not taken its own options (-platform, -reverse ...) yet: each must stay one unknown
    // word here, not a bundle of letters that might hold an -h or a -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.parse(argumentsOf(argc, argv));
    const bool version = parser.isSet(QStringLiteral("version"));
    if (!version && !parser.isSet(QStringLiteral("help")))
        return;
    nameApplication();
    // The parser's answers need an application object; one without a GUI needs no display.
    const QCoreApplication application(argc, argv);
    if (version)
        parser.showVersion();
    parser.showHelp();
}

void refuseUnknownOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(application);
}
