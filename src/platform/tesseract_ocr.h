#pragma once

#include "platform/interfaces.h"

#include <memory>
#include <string>

namespace tw::platform {

// Tesseract through its C API, English, automatic page segmentation. Starting the engine
// costs far more than reading one screenshot, so it is started on first use and kept for
// later ones; a start that fails is tried again at the next use. One thread at a time.
// The library itself (with Leptonica and their own dependencies) is loaded only then, so
// that a program that never reads the screen never carries it; on Windows from the
// program's own folder.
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
    bool started() const { return engine_ != nullptr; }

    struct Engine;

private:
    void start();

    std::string data_path_;
    std::unique_ptr<Engine> engine_;
};

} // namespace tw::platform
