// SPDX-License-Identifier: MIT
// Start-up: the translation search and the whole run when the window cannot be loaded. Each
// test makes its own application object, so this program has no shared one.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QTranslator>

namespace {

TEST(Startup, InstallsTheFirstTranslationThatExists) {
    struct case_row {
        QStringList uiLanguages;
        QString loaded;
    };
    const case_row cases[] = {
        {{QStringLiteral("de-DE"), QStringLiteral("en-US")}, QStringLiteral("de_DE")},
        {{QStringLiteral("nl-NL"), QStringLiteral("en-US")}, QStringLiteral("en_US")},
        {{QStringLiteral("pt-BR")}, QStringLiteral("pt_BR")},
        {{QStringLiteral("zh-Hans-CN")}, QStringLiteral("zh_CN")},
        {{QStringLiteral("en-GB")}, QString()},
        {{}, QString()},
    };
    initUpdaterResources();
    int argc = 1;
    char name[] = "startup_test";
    char* argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.uiLanguages.join(QLatin1Char(',')).toStdString());
        QTranslator translator;

        EXPECT_EQ(installFirstTranslation(application, translator, row.uiLanguages), row.loaded);

        // Removing tells whether it was installed.
        EXPECT_EQ(QCoreApplication::removeTranslator(&translator), !row.loaded.isEmpty());
    }
}

// The program's exit status when its window cannot be loaded, in a process of its own: the run
// makes the application object, which a process has only one of.
TEST(Startup, ExitsWith255WhenTheWindowCannotBeLoaded) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    struct case_row {
        const char* window;
        const char* complaint; // what Qt says on standard error
    };
    const case_row cases[] = {
        {"qrc:/TolvekUpdate/missing.qml", "missing.qml: No such file"},
        {"qrc:/TolvekUpdateTest/broken.qml", "NoSuchItem is not a type"},
    };
    for (const case_row& row : cases) {
        SCOPED_TRACE(row.window);
        int argc = 1;
        char name[] = "TolvekUpdate";
        char* argv[] = {name, nullptr};
        EXPECT_EXIT(std::exit(runUpdater(argc, argv, QString::fromLatin1(row.window))),
                    ::testing::ExitedWithCode(255), row.complaint);
    }
}

} // namespace
