// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QVector>

// A Windows icon file holding one square PNG image of 32 bits per pixel.
QByteArray icoFile(const QByteArray& png, int side);

struct IcnsEntry {
    QByteArray type; // four characters, such as "ic07" for the 128-pixel PNG
    QByteArray png;
};

// An Apple icon set holding the entries in the order given.
QByteArray icnsFile(const QVector<IcnsEntry>& entries);
