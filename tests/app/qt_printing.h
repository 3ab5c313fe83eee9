// SPDX-License-Identifier: MIT
#pragma once

// Test failures show Qt's texts as text and the controller's states by name.
#include "app/dfu_updater.h"

#include <QMetaEnum>
#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(DFUUpdater::WindowState state, std::ostream* out) {
    *out << QMetaEnum::fromType<DFUUpdater::WindowState>().valueToKey(state);
}
