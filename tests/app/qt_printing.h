// SPDX-License-Identifier: MIT
#pragma once

// Test failures show Qt's texts as text.
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
