#pragma once

#include "platform/interfaces.h"

#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace tw::platform {

// Tesseract through its C++ API, English, automatic page segmentation. Starting the engine
// costs far more than reading one screenshot, so it is started on first use and kept for
// later ones; a start that fails is tried again at the next use. One thread at a time.
class TesseractOcr : public TextOcrEngine {
public:
    // `data_path`: the folder that holds eng.traineddata; empty for Tesseract's own default.
    explicit TesseractOcr(std::string data_path = {});
    ~TesseractOcr() override;
    TesseractOcr(const TesseractOcr&) = delete;
    TesseractOcr& operator=(const TesseractOcr&) = delete;

    std::string component_name() override;
    std::string recognise_text(const PixelImage& image) override;

    // Whether the engine has been started (by an earlier recognition).
    bool started() const { return api_ != nullptr; }

private:
    void start();

    std::string data_path_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

} // namespace tw::platform
