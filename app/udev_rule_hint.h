// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What the window tells a user who may not open the device: an installed user has no README, so
// the hint itself says whether the udev rule that grants access is where udev reads it and what
// to do in either case.

// The folders udev reads its rules from.
QStringList udevRuleDirectories();

// Where the build installs the rule.
QString installedUdevRule();

// The hint for a device this user may not open, for a rule installed at `installedRule` and udev
// reading the folders `ruleDirectories`.
QString noPermissionHint(const QStringList& ruleDirectories, const QString& installedRule);
