/*
 * Runs the Tesseract engine on pictures drawn in memory and compares the lines it reads with the
 * lines drawn. GDI draws into a bitmap whose pixels are copied to a `PixelImage`, and the
 * recognised text is split into its non-blank lines. A second test gives a folder without language
 * data and expects an error that names both the file and the folder.
 */
#include "platform/tesseract_ocr.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace tw::platform {
namespace {

// The folder of this program, where the Windows build ships eng.traineddata.
std::string program_folder() {
    std::wstring path(MAX_PATH, L'\0');
    // The returned length does not count the terminator, so the resize below cuts the buffer to
    // the path itself.
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
    path.resize(n);
    return win32::narrow(path.substr(0, path.find_last_of(L"\\/")));
}

// Black text lines on white, drawn by GDI at the size an enlarged screenshot has.
PixelImage draw_lines(const std::vector<std::wstring>& lines) {
    const int width = 2200;
    const int line_height = 70;
    // Two extra line heights leave a blank band above and below the text: three lines give 70 * 5
    // = 350 rows, with text starting at 70, 140 and 210.
    const int height = line_height * int(lines.size() + 2);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // rows from the top
    info.bmiHeader.biPlanes = 1;
    // At four bytes a pixel the rows need no padding, so the bitmap has the layout of `image.bgra`
    // and one copy moves it all.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    PixelImage image;
    if (!dc || !bitmap) {
        ADD_FAILURE() << "no bitmap";
        return image;
    }
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // A negative height asks for characters 36 pixels high, not counting the font's internal
    // leading.
    HFONT font = CreateFontW(-36, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH, L"Arial");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, RGB(0x1a, 0x1a, 0x2e));
    SetBkMode(dc, TRANSPARENT);
    int y = line_height;
    for (const std::wstring& line : lines) {
        TextOutW(dc, 60, y, line.c_str(), int(line.size()));
        y += line_height;
    }
    // GDI may batch its drawing; the pixels behind `bits` may be read directly only after a flush.
    GdiFlush();
    image.width = width;
    image.height = height;
    image.bgra.resize(std::size_t(width) * std::size_t(height) * 4);
    // `bits` belongs to the bitmap and is gone once that is deleted, so the copy comes first.
    std::memcpy(image.bgra.data(), bits, image.bgra.size());
    // The font and the bitmap must be selected out of the device context before they are deleted.
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return image;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // The engine may put blank lines between text lines; these are dropped, while the other
        // lines keep their spaces as read.
        if (line.find_first_not_of(" \t\r") != std::string::npos) {
            out.push_back(line);
        }
    }
    return out;
}

// The engine as the Windows program makes it: Tesseract's MinGW build with the language data
// beside the program.
TEST(Win32TesseractTest, ReadsAScreenWithTheDataBesideTheProgram) {
    TesseractOcr ocr(program_folder());
    const std::string text = ocr.recognise_text(
        draw_lines({L"Zedmed Clinical", L"SAMPLE, Olivia Grace", L"DOB: 12/03/1980"}));
    const std::vector<std::string> expected = {"Zedmed Clinical", "SAMPLE, Olivia Grace",
                                               "DOB: 12/03/1980"};
    EXPECT_EQ(lines_of(text), expected) << text;
    EXPECT_TRUE(ocr.started());
}

TEST(Win32TesseractTest, AFolderWithoutTheDataIsReportedByName) {
    // Constructed outside the `try`: a missing folder must show up only when recognition is asked
    // for.
    TesseractOcr ocr(program_folder() + "\\no-such-folder");
    try {
        ocr.recognise_text(draw_lines({L"SAMPLE, Olivia Grace"}));
        FAIL() << "started without language data";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("eng.traineddata"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(ocr.started());
}

} // namespace
} // namespace tw::platform
