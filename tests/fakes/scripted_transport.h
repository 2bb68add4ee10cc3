#pragma once

#include "thermlink/printer.h"

#include <QByteArray>

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace tw::fakes {

// Bytes in hexadecimal with or without blanks ("55 55 21") as a byte string.
inline QByteArray hex(const char* text) {
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A transport driven by the test: each read hands out the next scripted chunk (or nothing),
// and every write and pause is recorded in one timeline. A responder may queue replies in
// answer to what is written.
class ScriptedTransport : public thermlink::BaseTransport {
public:
    QByteArray read(int length) override {
        ++reads_made;
        if (chunks.empty()) {
            return {};
        }
        QByteArray chunk = chunks.front();
        chunks.pop_front();
        if (chunk.size() > length) {
            chunks.push_front(chunk.mid(length));
            chunk.truncate(length);
        }
        return chunk;
    }

    qint64 write(const QByteArray& data) override {
        writes.push_back(data);
        timeline.push_back("write " + data.toHex(' ').toStdString());
        if (responder) {
            responder(data, *this);
        }
        return data.size();
    }

    // Records the client's pauses in the timeline instead of sleeping.
    void attach(thermlink::PrinterClient& client) {
        client.set_pause_function([this](std::chrono::milliseconds ms) {
            timeline.push_back("pause " + std::to_string(ms.count()));
        });
    }

    std::deque<QByteArray> chunks;
    std::vector<QByteArray> writes;
    std::vector<std::string> timeline;
    int reads_made = 0;
    std::function<void(const QByteArray& written, ScriptedTransport& self)> responder;
};

} // namespace tw::fakes
