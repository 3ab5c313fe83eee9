// SPDX-License-Identifier: MIT
// The hint for a device this user may not open: whether the udev rule is where udev reads it, and
// what to do in either case, without the README an installed user does not have.
#include "app/udev_rule_hint.h"
#include "qt_printing.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace {

const QString RULE_NAME = QStringLiteral("70-tolvekstation-dfu.rules");
const QString INSTALLED_RULE = QStringLiteral("/opt/tolvek/lib/udev/rules.d/") + RULE_NAME;

struct udev_folders {
    QTemporaryDir root;
    QStringList folders;

    udev_folders() {
        for (const char* name : {"etc", "run", "usr-lib"}) {
            const QString folder = root.filePath(QLatin1String(name));
            QDir().mkpath(folder);
            folders << folder;
        }
    }
    void holdRule(int folder) const {
        QFile rule(QDir(folders[folder]).filePath(RULE_NAME));
        ASSERT_TRUE(rule.open(QIODevice::WriteOnly));
    }
};

TEST(UdevRuleHint, AnInstalledRuleAsksForTheDeviceToBePluggedInAgain) {
    const udev_folders udev;
    udev.holdRule(2);

    const QString hint = noPermissionHint(udev.folders, INSTALLED_RULE);

    EXPECT_TRUE(hint.contains(QStringLiteral("is installed in ") + udev.folders[2]))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QLatin1String("unplug the device and plug it in again")))
        << hint.toStdString();
    EXPECT_FALSE(hint.contains(QLatin1String("sudo"))) << hint.toStdString();
}

// Also a folder of the rule's name is no rule.
TEST(UdevRuleHint, AMissingRuleGetsTheCommandsThatInstallItFromWhereItIsInstalled) {
    const udev_folders udev;
    QDir(udev.folders[0]).mkdir(RULE_NAME);

    const QString hint = noPermissionHint(udev.folders, INSTALLED_RULE);

    // The rule's name on a line of its own: never broken at a hyphen.
    EXPECT_TRUE(hint.split(QLatin1Char('\n')).contains(RULE_NAME)) << hint.toStdString();
    // As the shell reads them: a line that ends in a backslash goes on on the next.
    const QStringList commands =
        QString(hint).remove(QLatin1String("\\\n")).split(QLatin1Char('\n'));
    EXPECT_TRUE(commands.contains(QStringLiteral("sudo cp ") + INSTALLED_RULE +
                                  QStringLiteral(" /etc/udev/rules.d/")))
        << hint.toStdString();
    EXPECT_TRUE(commands.contains(
        QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger")))
        << hint.toStdString();
    EXPECT_TRUE(hint.contains(QLatin1String("unplug the device and plug it in again")))
        << hint.toStdString();
}

// A build run where it was built has no installed rule: the hint names the source tree's, which
// exists, and an installed one wins once there is one.
TEST(UdevRuleHint, NamesTheRuleFileThatExists) {
    const QTemporaryDir root;
    const QString installed = root.filePath(QStringLiteral("installed/") + RULE_NAME);
    const QString source = root.filePath(QStringLiteral("source/") + RULE_NAME);
    const auto create = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    };
    EXPECT_EQ(existingUdevRule({installed, source}), installed) << "neither exists";
    ASSERT_TRUE(create(source));
    EXPECT_EQ(existingUdevRule({installed, source}), source);
    ASSERT_TRUE(create(installed));
    EXPECT_EQ(existingUdevRule({installed, source}), installed);
}

TEST(UdevRuleHint, ThisBuildNamesARuleThatExists) {
    EXPECT_TRUE(QFileInfo(existingUdevRule(udevRuleCopies())).isFile())
        << existingUdevRule(udevRuleCopies()).toStdString();
}

} // namespace
