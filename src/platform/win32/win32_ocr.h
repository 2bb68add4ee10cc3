#pragma once

#include "platform/interfaces.h"

#include <chrono>

namespace tw::platform {

// The Windows built-in OCR engine (Windows.Media.Ocr, Windows 10 and 11) through the Windows
// Runtime, language "en". Each recognition runs on the calling thread and waits for the
// engine's asynchronous result for at most `timeout`; a recognition that has not finished by
// then is cancelled and reported as a failure.
class Win32Ocr : public LineOcrEngine {
public:
    explicit Win32Ocr(std::chrono::milliseconds timeout = std::chrono::seconds(10));

    std::string component_name() override;
    std::vector<std::string> recognise_lines(const PixelImage& image) override;

private:
    std::chrono::milliseconds timeout_;
};

} // namespace tw::platform
