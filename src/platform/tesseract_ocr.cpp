#include "platform/tesseract_ocr.h"

#include <tesseract/baseapi.h>

#include <cstddef>
#include <stdexcept>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <leptonica/allheaders.h>
#else
#include <dlfcn.h>
#endif

namespace tw::platform {

namespace {

// Tesseract built with OpenMP runs its parallel loops on a team of threads; on a small
// screenshot and a busy two-core machine the team costs several times the work it shares.
// With no active parallel level every such loop runs on the calling thread alone. The call
// is looked up at run time because only some builds of Tesseract use OpenMP at all, and the
// environment variable that does the same is read by the OpenMP runtime before main starts.
void run_parallel_loops_on_one_thread() {
#ifndef _WIN32
    using SetLevels = void (*)(int);
    if (void* symbol = dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")) {
        reinterpret_cast<SetLevels>(symbol)(0);
    }
#endif
}

} // namespace

TesseractOcr::TesseractOcr(std::string data_path) : data_path_(std::move(data_path)) {}

TesseractOcr::~TesseractOcr() = default;

std::string TesseractOcr::component_name() {
    return "Tesseract";
}

void TesseractOcr::start() {
    run_parallel_loops_on_one_thread();
#ifdef _WIN32
    // Leptonica is built without image codecs here and warns about them on every start.
    setMsgSeverity(L_SEVERITY_NONE);
#endif
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    if (api->Init(data_path_.empty() ? nullptr : data_path_.c_str(), "eng") != 0) {
        const std::string where =
            data_path_.empty() ? "Tesseract's default data folder" : "'" + data_path_ + "'";
        throw std::runtime_error("the English language data (eng.traineddata) could not be "
                                 "loaded from " +
                                 where);
    }
    api->SetPageSegMode(tesseract::PSM_AUTO);
    api_ = std::move(api);
}

std::string TesseractOcr::recognise_text(const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        throw std::runtime_error("the image has no pixels or does not match its size");
    }
    if (!api_) {
        start();
    }
    // Grey by luminance (ITU-R BT.601 weights). Tesseract's own threshold on colour pixels
    // works channel by channel and lets a coloured band, such as a blue title bar, decide it:
    // the dark small print on the light form below then drops out of the page.
    const std::size_t pixels = std::size_t(image.width) * std::size_t(image.height);
    std::vector<unsigned char> grey(pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned b = image.bgra[i * 4];
        const unsigned g = image.bgra[i * 4 + 1];
        const unsigned r = image.bgra[i * 4 + 2];
        grey[i] = static_cast<unsigned char>((299 * r + 587 * g + 114 * b + 500) / 1000);
    }
    api_->SetImage(grey.data(), image.width, image.height, 1, image.width);
    std::unique_ptr<char[]> text(api_->GetUTF8Text());
    api_->Clear();
    if (!text) {
        throw std::runtime_error("recognition failed");
    }
    return std::string(text.get());
}

} // namespace tw::platform
