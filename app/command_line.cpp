// SPDX-License-Identifier: MIT
#include "app/command_line.h"

#include "app/startup.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// The names are shared by the descriptions, the lookups and the refusals below, so that an option
// cannot be declared under one spelling and read under another.
const QString BATCH = QStringLiteral("batch");
const QString SERIAL = QStringLiteral("serial");
const QString PATH = QStringLiteral("path");
const QString ERASE_ALL = QStringLiteral("erase-all");
const QString REPORT = QStringLiteral("report");
const QString WAIT_FOR = QStringLiteral("wait-for");
const QString TIMEOUT = QStringLiteral("timeout");
const QString WATCH = QStringLiteral("watch");
const QString FORCE = QStringLiteral("force");

// Kept in English, as the batch run's own output: scripts and logs read them.
void describeBatchOptions(QCommandLineParser& parser) {
    // An entry with a value name at its end, such as FILE, takes a value; the ones without are
    // plain switches.
    parser.addOptions({
        {BATCH,
         QStringLiteral("Updates TolvekStations without a window: every one connected, or those "
                        "named below, in parallel, each read back after it is written."),
         QStringLiteral("FILE")},
        {SERIAL,
         QStringLiteral("With --batch: only the device with this serial number "
                        "(repeatable)."),
         QStringLiteral("SERIAL")},
        {PATH,
         QStringLiteral("With --batch: only the device at this USB port path, such as 1-1.2 "
                        "(repeatable)."),
         QStringLiteral("PATH")},
        {ERASE_ALL, QStringLiteral("With --batch: erase all memory first.")},
        {REPORT,
         QStringLiteral("With --batch: write a JSON report of the run to REPORT; it "
                        "replaces an existing one once the run has ended."),
         QStringLiteral("REPORT")},
        {WAIT_FOR, QStringLiteral("With --batch: wait until N devices are connected, then start."),
         QStringLiteral("N")},
        {TIMEOUT, QStringLiteral("With --wait-for: give up after SECONDS (60 unless given)."),
         QStringLiteral("SECONDS")},
        {WATCH, QStringLiteral("With --batch: keep running and update each device once as it is "
                               "plugged in; Ctrl-C lets running updates finish, then ends.")},
        {FORCE, QStringLiteral("With --batch: write a file that the checks call doubtful. A file "
                               "they refuse is always refused.")},
    });
}

// All three parsers in this code are set up here, so they know the same options. The list of exit
// statuses repeats the values of BatchStatus and has to change with them; it stays outside
// translate(), while the text before it is translated.
void describeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QCoreApplication::translate(
            "CommandLine",
            "Writes new firmware into a TolvekStation PRO through its USB DFU boot loader.\n"
            "Without options it opens the updater's window; zimflash(1) does the same from the "
            "command line.") +
        QStringLiteral(
            "\n\nExit statuses of --batch:\n"
            "  0  every device was written and verified\n"
            "  1  a wrong command line\n"
            "  2  the file is refused, or doubtful without --force; nothing was sent to a device\n"
            "  3  no TolvekStation to update (none connected, or fewer than --wait-for in time)\n"
            "  4  at least one device failed, or a device named by --serial or --path is missing\n"
            "  5  every device was written, but at least one could not be verified\n"
            "  6  every device was verified, but the report could not be written"));
    parser.addHelpOption();
    parser.addVersionOption();
    describeBatchOptions(parser);
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QCoreApplication::translate("CommandLine",
                                    "The firmware image to choose at start (a raw *.bin file)."),
        QStringLiteral("[file]"));
}

// Needed because the first two parses run before any application object exists to give the
// arguments. The program's name stays first, where parse() expects it.
QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace

// Returns only if neither option was given; otherwise showVersion() or showHelp() ends the
// process.
void answerHelpOrVersion(int argc, char** argv) {
    QCommandLineParser parser;
    describeOptions(parser);
    // Qt has not taken its own options (-platform, -reverse ...) yet: each must stay one unknown
    // word here, not a bundle of letters that might hold an -h or a -v.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // The result is ignored on purpose: an option unknown here may be one of Qt's own, so it must
    // not end the program yet.
    parser.parse(argumentsOf(argc, argv));
    const bool version = parser.isSet(QStringLiteral("version"));
    if (!version && !parser.isSet(QStringLiteral("help")))
        return;
    nameApplication();
    // The parser's answers need an application object; one without a GUI needs no display.
    const QCoreApplication application(argc, argv);
    // showVersion() does not return, so --version wins when both are given.
    if (version)
        parser.showVersion();
    parser.showHelp();
}

namespace {

// Never returns, so the callers go on below it as if their check had passed.
[[noreturn]] void refuseBatch(const QString& reason) {
    std::fprintf(stderr, "%s\n", qPrintable(reason));
    std::exit(BATCH_USAGE);
}

// toInt() fails for "abc", "1.5" and numbers too large for an int, while "-1" converts and is
// refused by its sign. 0 is accepted.
int countOption(const QCommandLineParser& parser, const QString& name) {
    bool number = false;
    const int value = parser.value(name).toInt(&number);
    if (!number || value < 0)
        refuseBatch(QStringLiteral("--%1 takes a whole number of 0 or more, not \"%2\".")
                        .arg(name, parser.value(name)));
    return value;
}

} // namespace

// No value means that this is not a batch run and the window may open. A wrong batch command line
// ends the process here with status 1.
std::optional<BatchOptions> batchOptionsOf(int argc, char** argv) {
    QCommandLineParser parser;
    describeOptions(parser);
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const bool parsed = parser.parse(argumentsOf(argc, argv));
    // Tested before `parsed`, since without --batch a failed parse may come only from an option of
    // Qt's own, such as -platform. An option that belongs to --batch is still refused, so that it
    // is not silently ignored.
    if (!parser.isSet(BATCH)) {
        for (const QString& name :
             {SERIAL, PATH, ERASE_ALL, REPORT, WAIT_FOR, TIMEOUT, WATCH, FORCE})
            if (parser.isSet(name))
                refuseBatch(QStringLiteral("--%1 is an option of --batch.").arg(name));
        return std::nullopt;
    }
    // Here a failed parse must stop the run: with a mistyped --serail the list of serials would
    // stay empty, and every connected device would be updated.
    if (!parsed)
        refuseBatch(parser.errorText());
    // In "--batch a.bin b.bin" the first name is the option's value and the second is left over,
    // so it is refused instead of being dropped.
    if (!parser.positionalArguments().isEmpty())
        refuseBatch(QStringLiteral("--batch takes its file as its value: --batch FILE."));
    BatchOptions options;
    options.file = parser.value(BATCH);
    // values() keeps every use of a repeatable option, where value() would give only the last.
    options.serials = parser.values(SERIAL);
    options.paths = parser.values(PATH);
    options.eraseAll = parser.isSet(ERASE_ALL);
    options.force = parser.isSet(FORCE);
    options.report = parser.value(REPORT);
    options.watch = parser.isSet(WATCH);
    // Read only when given, so that the defaults of BatchOptions, 0 devices and 60 seconds,
    // otherwise stand.
    if (parser.isSet(WAIT_FOR))
        options.waitFor = countOption(parser, WAIT_FOR);
    if (parser.isSet(TIMEOUT))
        options.timeoutSeconds = countOption(parser, TIMEOUT);
    // --wait-for 0 asks for no waiting, so it is accepted together with --watch.
    if (options.watch && options.waitFor > 0)
        refuseBatch(
            QStringLiteral("--watch updates devices as they come: it takes no --wait-for."));
    return options;
}

// Takes the arguments from the application object, which has already removed Qt's own options;
// what is still unknown is an error. Unlike parse(), process() reports it and ends the program.
void refuseUnknownOptions(const QCoreApplication& application) {
    QCommandLineParser parser;
    describeOptions(parser);
    parser.process(application);
}
