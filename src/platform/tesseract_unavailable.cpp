// Tesseract where the program is built without it (a Windows build made without Tesseract
// for MinGW-w64): every recognition fails, so the OCR capture reports the engine as
// unavailable and goes on without it.
#include "platform/tesseract_ocr.h"

#include <stdexcept>
#include <utility>

// Never made: no engine is started in this build. The type is complete here only so that the
// engine holder can be destroyed.
namespace tesseract {
class TessBaseAPI {};
} // namespace tesseract

namespace tw::platform {

TesseractOcr::TesseractOcr(std::string data_path) : data_path_(std::move(data_path)) {}

TesseractOcr::~TesseractOcr() = default;

std::string TesseractOcr::component_name() {
    return "Tesseract";
}

void TesseractOcr::start() {
    throw std::runtime_error("Tesseract is not part of this build of the program");
}

std::string TesseractOcr::recognise_text(const PixelImage&) {
    start();
    return {};
}

} // namespace tw::platform
