// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// One engine call with an argument vector built as strings (entry 0 included), each passed in the
// local 8-bit encoding, which is how the file system names files.
int32_t callEngineWith(const QStringList& arguments);
// The same with `file` as the download's file, passed the same way.
int32_t callEngineWithFile(const QStringList& arguments, const QString& file);
