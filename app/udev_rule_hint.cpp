// SPDX-License-Identifier: MIT
#include "app/udev_rule_hint.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// The first folder udev reads that holds a rule of this name, or empty.
QString folderHoldingRule(const QStringList& ruleDirectories, const QString& ruleName) {
    for (const QString& directory : ruleDirectories) {
        if (QFileInfo(QDir(directory), ruleName).isFile())
            return directory;
    }
    return {};
}

} // namespace

QStringList udevRuleDirectories() {
    // systemd's udev reads all of these; on a merged /usr the last two are one.
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/usr/local/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d")};
}

QStringList udevRuleCopies() {
    return {QStringLiteral(TOLVEK_INSTALLED_UDEV_RULE), QStringLiteral(TOLVEK_SOURCE_UDEV_RULE)};
}

QString existingUdevRule(const QStringList& copies) {
    for (const QString& copy : copies) {
        if (QFileInfo(copy).isFile())
            return copy;
    }
    return copies.value(0);
}

QString noPermissionHint(const QStringList& ruleDirectories, const QString& rule) {
    const QString ruleName = QFileInfo(rule).fileName();
    const QString folder = folderHoldingRule(ruleDirectories, ruleName);
    if (!folder.isEmpty())
        // The rule's name on a line of its own: a wrapped line would break it at a hyphen.
        return QCoreApplication::translate(
                   "UdevRuleHint",
                   "This user may not open it. The udev rule\n%1\nis installed in %2: unplug the "
                   "device and plug it in again.\nThe rule gives access to the user logged in at "
                   "this computer, not to a remote login. The updater never needs root.")
            .arg(ruleName, folder);
    // The copy's target on a line of its own, after the shell's line continuation: a wrapped
    // line would break the path at a slash.
    return QCoreApplication::translate(
               "UdevRuleHint",
               "This user may not open it: the udev rule\n%1\nis not installed where udev reads "
               "it. Install it with\nsudo cp %2 \\\n/etc/udev/rules.d/\nsudo udevadm control "
               "--reload-rules && sudo udevadm trigger\nthen unplug the device and plug it in "
               "again. The updater never needs root.")
        .arg(ruleName, rule);
}
