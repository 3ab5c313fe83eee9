// SPDX-License-Identifier: MIT
#include "app/engine_output.h"

#include <QStringList>

#include <algorithm>

namespace {

// A failure's cause and its consequence, without a flood.
constexpr int MOST_ERROR_LINES = 3;

// Trims each line, drops the blank ones and joins the last three: "a\n\nb\nc\nd\n" has four left,
// starts at 4 - 3 = 1 and gives b, c and d. The max keeps the start at 0 for shorter texts.
QString lastLines(const std::string& text) {
    QStringList lines;
    const QStringList written =
        QString::fromLocal8Bit(text.data(), static_cast<int>(text.size())).split(QLatin1Char('\n'));
    for (const QString& line : written)
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines.mid(std::max(0, static_cast<int>(lines.size()) - MOST_ERROR_LINES))
        .join(QLatin1Char('\n'));
}

} // namespace

void EngineOutput::attach(core_context& ctx) {
    // The sink is a static function, so the object travels as user data and receive() casts it
    // back.
    ctx.message_sink = &EngineOutput::receive;
    ctx.message_user_data = this;
}

void EngineOutput::begin() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_text.clear();
    m_errors.clear();
    m_errorsEnded = false;
}

// Copies and clears under one lock, so a message from another thread lands either in this capture
// or in the next.
EngineOutput::Capture EngineOutput::take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Capture capture{QString::fromLocal8Bit(m_text.data(), static_cast<int>(m_text.size())),
                    lastLines(m_errors)};
    m_text.clear();
    m_errors.clear();
    m_errorsEnded = false;
    return capture;
}

void EngineOutput::receive(engine_stream stream, const char* text, void* self) {
    auto* output = static_cast<EngineOutput*>(self);
    const std::lock_guard<std::mutex> lock(output->m_mutex);
    output->m_text += text;
    // Only marks the errors as ended; they stay available to take() until another error arrives
    // and replaces them.
    if (stream != engine_stream::err) {
        output->m_errorsEnded = true;
        return;
    }
    // Standard output or a warning in between: what came before is not part of this failure.
    if (output->m_errorsEnded)
        output->m_errors.clear();
    output->m_errorsEnded = false;
    output->m_errors += text;
}
