#include "platform/win32/win32_ocr.h"

#include <windows.h>

#include <objbase.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace tw::platform {
namespace {

PixelImage white_image(int width, int height) {
    PixelImage image;
    image.width = width;
    image.height = height;
    image.bgra.assign(std::size_t(width) * std::size_t(height) * 4, 255);
    return image;
}

// The message of the failure `recognise_lines` reports.
std::string failure_of(Win32Ocr& ocr, const PixelImage& image) {
    try {
        ocr.recognise_lines(image);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    ADD_FAILURE() << "no failure reported";
    return {};
}

bool under_wine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class Win32OcrTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!under_wine()) {
            GTEST_SKIP() << "Windows.Media.Ocr is present here; these tests check its absence";
        }
    }

    Win32Ocr ocr;
};

TEST_F(Win32OcrTest, ComponentNameIsTheRuntimeNamespace) {
    EXPECT_EQ(ocr.component_name(), "Windows.Media.Ocr");
}

// Wine has no Windows.Media.Ocr: activating the engine fails, and the failure says which
// class and why, for the "[OCR] ... unavailable/failed: " line.
TEST_F(Win32OcrTest, MissingEngineIsReportedAsAnActivationFailure) {
    const std::string message = failure_of(ocr, white_image(2200, 1375));
    EXPECT_EQ(message.rfind("Windows.Media.Ocr.OcrEngine cannot be activated: ", 0), 0u) << message;
    EXPECT_NE(message.find("0x80040154"), std::string::npos) << message;
}

TEST_F(Win32OcrTest, PixelsThatDoNotMatchTheSizeAreRefusedBeforeTheRuntimeIsAsked) {
    PixelImage short_rows = white_image(10, 10);
    short_rows.bgra.resize(10 * 9 * 4);
    EXPECT_EQ(failure_of(ocr, short_rows), "the image has no pixels or does not match its size");
    EXPECT_EQ(failure_of(ocr, PixelImage{}), "the image has no pixels or does not match its size");
}

// A thread without COM is left without it; the GUI thread's single-threaded apartment is
// used as it is and kept.
TEST_F(Win32OcrTest, TheThreadsComApartmentIsLeftAsItWas) {
    failure_of(ocr, white_image(64, 64));
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK)
        << "the recognition left COM set up on the thread";

    const std::string message = failure_of(ocr, white_image(64, 64));
    EXPECT_EQ(message.rfind("Windows.Media.Ocr.OcrEngine cannot be activated: ", 0), 0u) << message;
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_FALSE)
        << "the recognition changed the thread's apartment";
    CoUninitialize();
    CoUninitialize();
}

} // namespace
} // namespace tw::platform
