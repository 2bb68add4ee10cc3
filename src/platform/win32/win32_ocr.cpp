/*
 * Recognises the text lines of a BGRA image with the Windows OCR engine, calling the Windows
 * Runtime through its raw COM interfaces. Small owners (Ref, HString, RuntimeScope) release
 * whatever was obtained on any exit, and check turns a failed HRESULT into an exception carrying
 * the system's text. A recognition runs in one pass: the image and the engine's limits are
 * checked, the pixels go into a buffer and from there into a bitmap, and the asynchronous
 * operation is polled until it ends or the deadline passes. The lines are then copied out as
 * UTF-8.
 */
#include "platform/win32/win32_ocr.h"

#include "platform/win32/win32_text.h"
#include "platform/win32/win32_winrt_ocr.h"

#include <windows.h>

#include <roapi.h>
#include <winstring.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>

namespace tw::platform {

namespace {

using namespace winrt;

// The system's text for an HRESULT, with the number.
std::string describe(HRESULT hr) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, DWORD(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = n && text ? std::wstring(text, n) : std::wstring();
    if (text) {
        LocalFree(text);
    }
    // System messages usually end in a full stop and a line break; both go so that the number can
    // follow: "Access is denied.\r\n" for 0x80070005 becomes "Access is denied (0x80070005)".
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
        message.pop_back();
    }
    char number[16];
    std::snprintf(number, sizeof number, "0x%08lX", static_cast<unsigned long>(hr));
    return message.empty() ? std::string(number) : win32::narrow(message) + " (" + number + ")";
}

// Throws on failure codes only. A call can succeed and still leave its output pointer null, so
// callers test the pointer separately where that matters.
void check(HRESULT hr, const std::string& what) {
    if (FAILED(hr)) {
        throw std::runtime_error(what + ": " + describe(hr));
    }
}

// An owned interface pointer.
template <class T> class Ref {
public:
    Ref() = default;
    // A copy would release the same reference a second time.
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }

    void reset() {
        if (p_) {
            p_->Release();
            p_ = nullptr;
        }
    }
    // Lets go of the held pointer first, because the callee overwrites the slot with a reference
    // that this object then owns.
    T** put() {
        reset();
        return &p_;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// An owned Windows Runtime string.
class HString {
public:
    explicit HString(const std::wstring& text) {
        check(WindowsCreateString(text.c_str(), UINT32(text.size()), &h_),
              "a Windows Runtime string could not be made");
    }
    HString() = default;
    HString(const HString&) = delete;
    HString& operator=(const HString&) = delete;
    ~HString() { WindowsDeleteString(h_); }

    HSTRING get() const { return h_; }
    // The handle is nulled after the delete: if the call that should fill it fails, the destructor
    // must not delete the old one again.
    HSTRING* put() {
        WindowsDeleteString(h_);
        h_ = nullptr;
        return &h_;
    }
    // Reads by the stored length, not up to a terminator. A null handle is the runtime's empty
    // string and yields an empty text.
    std::string utf8() const {
        UINT32 length = 0;
        const wchar_t* raw = WindowsGetStringRawBuffer(h_, &length);
        return raw ? win32::narrow(std::wstring(raw, length)) : std::string();
    }

private:
    HSTRING h_ = nullptr;
};

// The Windows Runtime on this thread for the length of one recognition. A thread whose COM
// apartment is already set up (the GUI thread, single-threaded) keeps it as it is.
class RuntimeScope {
public:
    RuntimeScope() {
        const HRESULT hr = RoInitialize(RO_INIT_MULTITHREADED);
        // The thread already has the other apartment model. This call did not add an
        // initialisation, so the destructor must not undo one.
        if (hr == RPC_E_CHANGED_MODE) {
            return;
        }
        check(hr, "the Windows Runtime could not be started");
        // Also set when the runtime was already running in the same model (S_FALSE): that success
        // counts too and needs its own RoUninitialize.
        initialised_ = true;
    }
    RuntimeScope(const RuntimeScope&) = delete;
    RuntimeScope& operator=(const RuntimeScope&) = delete;
    ~RuntimeScope() {
        if (initialised_) {
            RoUninitialize();
        }
    }

private:
    bool initialised_ = false;
};

// The iid must be that of T: the pointer passes through void**, so the compiler cannot notice a
// mismatch.
template <class T>
void activation_factory(const wchar_t* class_name, const GUID& iid, Ref<T>& out) {
    HString name(class_name);
    check(RoGetActivationFactory(name.get(), iid, out.put_void()),
          win32::narrow(class_name) + " cannot be activated");
}

} // namespace

Win32Ocr::Win32Ocr(std::chrono::milliseconds timeout) : timeout_(timeout) {}

std::string Win32Ocr::component_name() {
    return "Windows.Media.Ocr";
}

// Every failure found here is thrown, so an empty vector means that the engine returned no lines.
std::vector<std::string> Win32Ocr::recognise_lines(const PixelImage& image) {
    // Four bytes per pixel without row padding: 100 x 50 pixels need exactly 20000 bytes. Negative
    // sides count as 0, since converting them to unsigned would give huge values, and the product
    // is formed in 64 bits.
    const std::uint64_t bytes = std::uint64_t(image.width > 0 ? image.width : 0) *
                                std::uint64_t(image.height > 0 ? image.height : 0) * 4;
    if (image.width <= 0 || image.height <= 0 || image.bgra.size() != bytes) {
        throw std::runtime_error("the image has no pixels or does not match its size");
    }

    // Declared first: every object below is released before the runtime is left.
    RuntimeScope runtime;

    Ref<IOcrEngineStatics> engines;
    activation_factory(L"Windows.Media.Ocr.OcrEngine", IID_IOcrEngineStatics, engines);
    UINT32 max_dimension = 0;
    check(engines->get_MaxImageDimension(&max_dimension), "the engine's size limit is unknown");
    // The limit holds for each side separately, not for the number of pixels.
    if (std::uint64_t(image.width) > max_dimension || std::uint64_t(image.height) > max_dimension) {
        throw std::runtime_error("the image (" + std::to_string(image.width) + " x " +
                                 std::to_string(image.height) +
                                 " pixels) is larger than the engine's limit of " +
                                 std::to_string(max_dimension) + " pixels");
    }

    Ref<ILanguageFactory> languages;
    activation_factory(L"Windows.Globalization.Language", IID_ILanguageFactory, languages);
    Ref<ILanguage> english;
    HString tag(L"en");
    check(languages->CreateLanguage(tag.get(), english.put()), "the language 'en' is unknown");
    Ref<IOcrEngine> engine;
    check(engines->TryCreateFromLanguage(english.get(), engine.put()),
          "the engine for 'en' could not be made");
    // A missing language is not a failed HRESULT: the call succeeds and hands back a null engine.
    if (!engine) {
        throw std::runtime_error("no OCR language for 'en' is installed");
    }

    // The buffer call takes a 32-bit length, and the cast below would silently cut a larger one:
    // 32768 x 32768 pixels are 4294967296 bytes, one more than fits.
    if (bytes > std::numeric_limits<UINT32>::max()) {
        throw std::runtime_error("the image is too large to hand over");
    }
    Ref<ICryptographicBufferStatics> buffers;
    activation_factory(L"Windows.Security.Cryptography.CryptographicBuffer",
                       IID_ICryptographicBufferStatics, buffers);
    Ref<IBuffer> pixels;
    // The cast is there because the parameter type lacks const; the call only reads the bytes.
    check(buffers->CreateFromByteArray(UINT32(bytes), const_cast<BYTE*>(image.bgra.data()),
                                       pixels.put()),
          "the pixels could not be copied");
    Ref<ISoftwareBitmapStatics> bitmaps;
    activation_factory(L"Windows.Graphics.Imaging.SoftwareBitmap", IID_ISoftwareBitmapStatics,
                       bitmaps);
    Ref<ISoftwareBitmap> bitmap;
    check(bitmaps->CreateCopyFromBuffer(pixels.get(), BITMAP_PIXEL_FORMAT_BGRA8, image.width,
                                        image.height, bitmap.put()),
          "the bitmap could not be made");

    Ref<IOcrResultOperation> operation;
    check(engine->RecognizeAsync(bitmap.get(), operation.put()), "recognition did not start");
    Ref<IAsyncInfo> progress;
    // Status, error code, Cancel and Close belong to IAsyncInfo, a second interface of the same
    // operation object.
    check(operation->QueryInterface(IID_IAsyncInfo, progress.put_void()),
          "recognition cannot be followed");

    // Polled rather than called back: the result is awaited on this thread, and a handler
    // would run on a thread of the runtime's pool.
    const auto deadline = std::chrono::steady_clock::now() + timeout_;
    INT32 status = ASYNC_STARTED;
    // The status is read before the clock, so a result that is already there is taken even when
    // the deadline has passed, and a timeout of 0 still gets one look.
    for (;;) {
        check(progress->get_Status(&status), "recognition cannot be followed");
        if (status != ASYNC_STARTED) {
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            // Cancel is only a request; the exception leaves without waiting for the operation to
            // stop.
            progress->Cancel();
            throw std::runtime_error("no result within " + std::to_string(timeout_.count()) +
                                     " ms");
        }
        Sleep(5);
    }
    if (status == ASYNC_CANCELED) {
        throw std::runtime_error("recognition was cancelled");
    }
    if (status != ASYNC_COMPLETED) {
        // Starts as a failure, and a success code reported for a failed operation is replaced too,
        // so the check below throws in any case and GetResults is never reached.
        HRESULT error = E_FAIL;
        progress->get_ErrorCode(&error);
        check(FAILED(error) ? error : E_FAIL, "recognition failed");
    }

    Ref<IOcrResult> result;
    check(operation->GetResults(result.put()), "the result could not be read");
    // Closed only after GetResults, as a closed operation no longer gives out its result; `result`
    // holds a reference of its own.
    progress->Close();
    std::vector<std::string> out;
    Ref<IOcrLineVectorView> lines;
    check(result->get_Lines(lines.put()), "the result's lines could not be read");
    if (!lines) {
        return out;
    }
    UINT32 count = 0;
    check(lines->get_Size(&count), "the result's lines could not be counted");
    for (UINT32 i = 0; i < count; ++i) {
        // A fresh owner on each pass releases the line before the next one is fetched. Lines keep
        // the engine's order, and empty ones are kept.
        Ref<IOcrLine> line;
        check(lines->GetAt(i, line.put()), "a line of the result could not be read");
        HString text;
        check(line->get_Text(text.put()), "a line's text could not be read");
        out.push_back(text.utf8());
    }
    return out;
}

} // namespace tw::platform
