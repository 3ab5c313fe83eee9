// SPDX-License-Identifier: MIT
#pragma once

#include <QTextCodec>

// While it lives, Qt's local 8-bit encoding is the named one, as in a locale of that encoding;
// Qt settles it once from the environment the program started with.
class local_encoding {
  public:
    explicit local_encoding(const char* name) : previous_(QTextCodec::codecForLocale()) {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(name));
    }
    ~local_encoding() { QTextCodec::setCodecForLocale(previous_); }
    local_encoding(const local_encoding&) = delete;
    local_encoding& operator=(const local_encoding&) = delete;

  private:
    QTextCodec* previous_;
};
