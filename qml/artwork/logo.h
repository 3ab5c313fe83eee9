// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QRawFont>
#include <QSize>

// The product logo, emblem and wordmark "TolvekStation PRO", drawn for a black window.
QSize logoSize();

// The logo as an SVG document whose wordmark is made of outlines taken from the two fonts.
QByteArray logoSvg(const QRawFont& bold, const QRawFont& regular);
