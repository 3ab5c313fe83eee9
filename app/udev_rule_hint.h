// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// What the window tells a user who may not open the device: an installed user has no README, so
// the hint itself says whether the udev rule that grants access is where udev reads it and what
// to do in either case.

// The folders udev reads its rules from.
QStringList udevRuleDirectories();

// Where the build installs the rule, then where it lies in the source tree.
QStringList udevRuleCopies();

// The first of `copies` that exists, to be copied where udev reads it; the first where none does.
QString existingUdevRule(const QStringList& copies);

// The hint for a device this user may not open, for the rule file `rule` and udev reading the
// folders `ruleDirectories`.
QString noPermissionHint(const QStringList& ruleDirectories, const QString& rule);
