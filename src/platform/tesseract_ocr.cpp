#include "platform/tesseract_ocr.h"
#include "platform/tesseract_library.h"

#include <tesseract/capi.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace tw::platform {

namespace {

// The calls of Tesseract's C API that recognition uses.
struct TessCalls {
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPIInit3) init = nullptr;
    decltype(&TessBaseAPISetPageSegMode) set_page_seg_mode = nullptr;
    decltype(&TessBaseAPISetImage) set_image = nullptr;
    decltype(&TessBaseAPIGetUTF8Text) get_utf8_text = nullptr;
    decltype(&TessDeleteText) delete_text = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
};

// The engines started and not yet deleted, so that they can be ended before the library's
// own static objects go at exit.
std::mutex& live_mutex() {
    static std::mutex m;
    return m;
}

std::set<TessBaseAPI**>& live_engines() {
    static std::set<TessBaseAPI**> engines;
    return engines;
}

void end_live_engines();

// The library's calls, the library loaded at the first call. Throws when it cannot be. The
// library (with Leptonica and their own dependencies) stays loaded: a program that never reads
// the screen never carries it, and a missing library fails that reading alone, not the
// program's start.
const TessCalls& tess_calls() {
    static tesseract_library::Handle loaded = nullptr;
    static TessCalls calls;
    if (loaded) {
        return calls;
    }
    std::string why;
    tesseract_library::Handle handle = tesseract_library::open(why);
    if (!handle) {
        throw std::runtime_error(std::string("the Tesseract library (") + TW_TESSERACT_LIBRARY +
                                 ") could not be loaded: " + why);
    }
    TessCalls found;
    bool complete = true;
    const auto look_up = [&](auto& call, const char* name) {
        call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(
            tesseract_library::find(handle, name));
        complete = complete && call != nullptr;
    };
    look_up(found.create, "TessBaseAPICreate");
    look_up(found.destroy, "TessBaseAPIDelete");
    look_up(found.end, "TessBaseAPIEnd");
    look_up(found.init, "TessBaseAPIInit3");
    look_up(found.set_page_seg_mode, "TessBaseAPISetPageSegMode");
    look_up(found.set_image, "TessBaseAPISetImage");
    look_up(found.get_utf8_text, "TessBaseAPIGetUTF8Text");
    look_up(found.delete_text, "TessDeleteText");
    look_up(found.clear, "TessBaseAPIClear");
    if (!complete) {
        tesseract_library::close(handle);
        throw std::runtime_error(std::string("the Tesseract library (") + TW_TESSERACT_LIBRARY +
                                 ") lacks the calls of its C API");
    }
    calls = found;
    loaded = handle;
    return calls;
}

// Ends and deletes an engine; its handle is set to null.
void end_engine(const TessCalls& calls, TessBaseAPI*& api) {
    if (api) {
        calls.end(api);
        calls.destroy(api);
        api = nullptr;
    }
}

void end_live_engines() {
    std::lock_guard lock(live_mutex());
    for (TessBaseAPI** api : live_engines()) {
        end_engine(tess_calls(), *api);
    }
    live_engines().clear();
}

} // namespace

struct TesseractOcr::Engine {
    const TessCalls& calls;
    TessBaseAPI* api;
    Engine(const TessCalls& c, TessBaseAPI* a) : calls(c), api(a) {
        std::lock_guard lock(live_mutex());
        live_engines().insert(&api);
    }
    ~Engine() {
        std::lock_guard lock(live_mutex());
        live_engines().erase(&api);
        end_engine(calls, api);
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
};

TesseractOcr::TesseractOcr(std::string data_path) : data_path_(std::move(data_path)) {}

TesseractOcr::~TesseractOcr() = default;

std::string TesseractOcr::component_name() {
    return "Tesseract";
}

void TesseractOcr::start() {
    const TessCalls& calls = tess_calls();
    auto engine = std::make_unique<Engine>(calls, calls.create());
    if (!engine->api) {
        throw std::runtime_error("the Tesseract engine could not be created");
    }
    if (calls.init(engine->api, data_path_.empty() ? nullptr : data_path_.c_str(), "eng") != 0) {
        const std::string where =
            data_path_.empty() ? "Tesseract's default data folder" : "'" + data_path_ + "'";
        throw std::runtime_error("the English language data (eng.traineddata) could not be "
                                 "loaded from " +
                                 where);
    }
    calls.set_page_seg_mode(engine->api, tesseract::PSM_AUTO);
    // Registered after the first start, which makes the library's own caches of language data:
    // so it runs before they go at exit, and an engine still started then does not leave them
    // holding its data ("WARNING! LEAK!"). The registry of engines was made before, so it is
    // still there when the handler runs.
    static std::once_flag ending_registered;
    std::call_once(ending_registered, [] { std::atexit(end_live_engines); });
    engine_ = std::move(engine);
}

std::string TesseractOcr::recognise_text(const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.bgra.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        throw std::runtime_error("the image has no pixels or does not match its size");
    }
    if (!engine_) {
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
    const TessCalls& calls = engine_->calls;
    calls.set_image(engine_->api, grey.data(), image.width, image.height, 1, image.width);
    char* text = calls.get_utf8_text(engine_->api);
    calls.clear(engine_->api);
    if (!text) {
        throw std::runtime_error("recognition failed");
    }
    std::string out(text);
    calls.delete_text(text);
    return out;
}

} // namespace tw::platform
