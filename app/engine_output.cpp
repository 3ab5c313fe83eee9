#include "app/engine_output.h"

#include <QStringList>

namespace {

QString lastLine(const std::string& text) {
    const QStringList lines = QString::fromLocal8Bit(text.data(), static_cast<int>(text.size()))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString trimmed = line->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return {};
}

} // namespace

EngineOutput::EngineOutput() {
    register_message_sink(&EngineOutput::receive, this);
}

EngineOutput::~EngineOutput() {
    register_message_sink(nullptr, nullptr);
}

void EngineOutput::begin() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_text.clear();
    m_errors.clear();
}

EngineOutput::Capture EngineOutput::take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    Capture capture{QString::fromLocal8Bit(m_text.data(), static_cast<int>(m_text.size())),
                    lastLine(m_errors)};
    m_text.clear();
    m_errors.clear();
    return capture;
}

void EngineOutput::receive(engine_stream stream, const char* text, void* self) {
    auto* output = static_cast<EngineOutput*>(self);
    const std::lock_guard<std::mutex> lock(output->m_mutex);
    output->m_text += text;
    if (stream == engine_stream::err)
        output->m_errors += text;
}
