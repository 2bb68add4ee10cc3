// Drives the Windows program under Wine from the outside, the way a user meets it: waits for
// its windows, presses keys, plays a clinical program's patient window, closes windows.
// Qt's widgets are not Win32 controls, so what they show is checked through the program's
// diagnostics and files; this program only sees top-level windows by their titles.
//
//   tw-wine-driver wait <title> [seconds]     wait until a visible window has that title
//   tw-wine-driver gone <title> [seconds]     wait until no window has that title
//   tw-wine-driver close <title>              close it as its title bar's close button does
//   tw-wine-driver close-program <title>      close it and wait for its program to end (code 0)
//   tw-wine-driver keys <key>...              press keys: enter, escape, ctrl+f12, text:<text>
//   tw-wine-driver patient <title> <label> <value> <hotkey> <popup title>
//       open a patient window with that title and a label and value field, bring it to the
//       front, press the hotkey in it and keep it open until a window titled <popup title>
//       appears
//   tw-wine-driver read-bottom <title> <pixels> <tessdata folder>
//       print the text of the window's bottom band of that height, read with Tesseract
//   tw-wine-driver painted-patient <title> <line 1> <line 2> <hotkey> <popup title>
//       the same with the two lines drawn on the window, not in controls
//
// Prints one line per step; exits 0 when the step passed, 1 when it failed, 2 on bad usage.
#include <windows.h>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>

#include <cstdio>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DWORD DEFAULT_WAIT_S = 60;
constexpr DWORD EXIT_TIMEOUT_MS = 20000;

std::string utf8(const std::wstring& w) {
    if (w.empty()) {
        return {};
    }
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

HWND visible_window(const std::wstring& title) {
    HWND hwnd = FindWindowW(nullptr, title.c_str());
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

// Runs the calling thread's messages for `ms` milliseconds.
void pump(DWORD ms) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (GetTickCount64() < until) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

HWND wait_visible(const std::wstring& title, DWORD seconds) {
    const ULONGLONG deadline = GetTickCount64() + seconds * 1000ULL;
    while (GetTickCount64() < deadline) {
        if (HWND hwnd = visible_window(title)) {
            return hwnd;
        }
        pump(200);
    }
    return nullptr;
}

INPUT key_input(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}

// One key press: "enter", "escape", "tab", "ctrl+f12" (modifiers ctrl, alt, shift and keys
// f1-f12), or "text:<text>" typed as Unicode characters.
bool press(const std::wstring& spec) {
    std::vector<INPUT> inputs;
    if (spec.rfind(L"text:", 0) == 0) {
        for (wchar_t c : spec.substr(5)) {
            INPUT in{};
            in.type = INPUT_KEYBOARD;
            in.ki.wScan = c;
            in.ki.dwFlags = KEYEVENTF_UNICODE;
            inputs.push_back(in);
            in.ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
            inputs.push_back(in);
        }
    } else {
        std::wstring rest;
        for (wchar_t c : spec) {
            rest += wchar_t(std::towlower(c));
        }
        std::vector<WORD> mods;
        for (;;) {
            const auto plus = rest.find(L'+');
            if (plus == std::wstring::npos) {
                break;
            }
            const std::wstring mod = rest.substr(0, plus);
            rest = rest.substr(plus + 1);
            if (mod == L"ctrl") {
                mods.push_back(VK_CONTROL);
            } else if (mod == L"alt") {
                mods.push_back(VK_MENU);
            } else if (mod == L"shift") {
                mods.push_back(VK_SHIFT);
            } else {
                return false;
            }
        }
        WORD vk = 0;
        if (rest == L"enter") {
            vk = VK_RETURN;
        } else if (rest == L"escape") {
            vk = VK_ESCAPE;
        } else if (rest == L"tab") {
            vk = VK_TAB;
        } else if (rest.size() >= 2 && rest[0] == L'f') {
            const int n = _wtoi(rest.c_str() + 1);
            if (n < 1 || n > 12) {
                return false;
            }
            vk = WORD(VK_F1 + n - 1);
        } else {
            return false;
        }
        for (WORD m : mods) {
            inputs.push_back(key_input(m, false));
        }
        inputs.push_back(key_input(vk, false));
        inputs.push_back(key_input(vk, true));
        for (auto it = mods.rbegin(); it != mods.rend(); ++it) {
            inputs.push_back(key_input(*it, true));
        }
    }
    return SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// The texts a painted patient window draws itself (no controls to read them from).
std::wstring painted_lines[2];

LRESULT CALLBACK patient_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        HFONT font = CreateFontW(-32, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                 DEFAULT_PITCH | FF_SWISS, L"Arial");
        HGDIOBJ old = SelectObject(dc, font);
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < 2; ++i) {
            const std::wstring& line = painted_lines[i];
            TextOutW(dc, 30, 40 + 80 * i, line.c_str(), int(line.size()));
        }
        SelectObject(dc, old);
        DeleteObject(font);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// A patient window: a label and a value field (controls), or, `painted`, the two texts drawn
// on the window itself, where only a screenshot shows them.
int patient(const std::wstring& title, const std::wstring& label, const std::wstring& value,
            const std::wstring& hotkey, const std::wstring& popup_title, bool painted) {
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = patient_proc;
    wc.hInstance = inst;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"TwWinePatientWindow";
    RegisterClassW(&wc);
    if (painted) {
        painted_lines[0] = label;
        painted_lines[1] = value;
    }
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 40, 40,
                                640, 360, nullptr, nullptr, inst, nullptr);
    if (!hwnd) {
        std::printf("FAIL the patient window could not be created\n");
        return 1;
    }
    if (!painted) {
        CreateWindowExW(0, L"STATIC", label.c_str(), WS_CHILD | WS_VISIBLE, 20, 20, 140, 24, hwnd,
                        nullptr, inst, nullptr);
        CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", value.c_str(), WS_CHILD | WS_VISIBLE, 170, 20,
                        200, 24, hwnd, nullptr, inst, nullptr);
    }
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    SetForegroundWindow(hwnd);
    const ULONGLONG front_deadline = GetTickCount64() + 10000;
    while (GetForegroundWindow() != hwnd && GetTickCount64() < front_deadline) {
        SetForegroundWindow(hwnd);
        pump(100);
    }
    if (GetForegroundWindow() != hwnd) {
        std::printf("FAIL the patient window did not come to the front\n");
        return 1;
    }
    std::printf("patient window '%s' in front\n", utf8(title).c_str());
    if (!press(hotkey)) {
        std::printf("FAIL could not press '%s'\n", utf8(hotkey).c_str());
        return 1;
    }
    std::printf("pressed %s\n", utf8(hotkey).c_str());
    // The program reads this window's controls after the press: keep it open meanwhile.
    if (!wait_visible(popup_title, DEFAULT_WAIT_S)) {
        std::printf("FAIL no window '%s' after the hotkey\n", utf8(popup_title).c_str());
        return 1;
    }
    std::printf("window '%s' visible\n", utf8(popup_title).c_str());
    DestroyWindow(hwnd);
    return 0;
}

int close_window(const std::wstring& title, bool wait_for_program) {
    HWND hwnd = visible_window(title);
    if (!hwnd) {
        std::printf("FAIL no visible window '%s' to close\n", utf8(title).c_str());
        return 1;
    }
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (!wait_for_program) {
        if (process) {
            CloseHandle(process);
        }
        const ULONGLONG deadline = GetTickCount64() + EXIT_TIMEOUT_MS;
        while (IsWindow(hwnd) && IsWindowVisible(hwnd) && GetTickCount64() < deadline) {
            pump(100);
        }
        const bool closed = !IsWindow(hwnd) || !IsWindowVisible(hwnd);
        std::printf("%s '%s'\n", closed ? "closed" : "FAIL could not close", utf8(title).c_str());
        return closed ? 0 : 1;
    }
    if (!process) {
        std::printf("FAIL cannot watch the program of '%s'\n", utf8(title).c_str());
        return 1;
    }
    const bool ended = WaitForSingleObject(process, EXIT_TIMEOUT_MS) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!ended) {
        std::printf("FAIL the program did not end after '%s' was closed\n", utf8(title).c_str());
        return 1;
    }
    std::printf("closed '%s', the program ended with exit code %lu\n", utf8(title).c_str(), code);
    return code == 0 ? 0 : 1;
}

// The text of the bottom `band` pixels of a window's client area, read by Tesseract from a
// screenshot enlarged three times. `data` is the folder that holds eng.traineddata.
int read_bottom(const std::wstring& title, int band, const std::string& data) {
    HWND hwnd = visible_window(title);
    if (!hwnd) {
        std::printf("FAIL no visible window '%s'\n", utf8(title).c_str());
        return 1;
    }
    // Wide enough that nothing in the band is cut off in Wine's stand-in fonts.
    SetWindowPos(hwnd, nullptr, 0, 0, 1200, 600, SWP_NOZORDER | SWP_NOACTIVATE);
    pump(1000);
    RECT rc{};
    GetClientRect(hwnd, &rc);
    POINT origin{0, rc.bottom - band};
    ClientToScreen(hwnd, &origin);
    const int w = rc.right * 3;
    const int h = band * 3;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    SetStretchBltMode(mem, HALFTONE);
    StretchBlt(mem, 0, 0, w, h, screen, origin.x, origin.y, rc.right, band, SRCCOPY);
    std::vector<unsigned char> grey(std::size_t(w) * std::size_t(h));
    const auto* px = static_cast<const unsigned char*>(bits);
    for (std::size_t i = 0; i < grey.size(); ++i) {
        grey[i] = static_cast<unsigned char>(
            (114 * px[i * 4] + 587 * px[i * 4 + 1] + 299 * px[i * 4 + 2] + 500) / 1000);
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    setMsgSeverity(L_SEVERITY_NONE);
    tesseract::TessBaseAPI api;
    if (api.Init(data.c_str(), "eng") != 0) {
        std::printf("FAIL Tesseract could not start with '%s'\n", data.c_str());
        return 1;
    }
    api.SetImage(grey.data(), w, h, 1, w);
    std::unique_ptr<char[]> text(api.GetUTF8Text());
    std::printf("%s", text ? text.get() : "");
    return 0;
}

DWORD seconds_arg(int argc, wchar_t** argv, int i) {
    return argc > i ? DWORD(_wtoi(argv[i])) : DEFAULT_WAIT_S;
}

} // namespace

static int run(int argc, wchar_t** argv) {
    const std::wstring cmd = argc > 1 ? argv[1] : L"";
    if (cmd == L"wait" && argc >= 3) {
        HWND hwnd = wait_visible(argv[2], seconds_arg(argc, argv, 3));
        if (!hwnd) {
            std::printf("FAIL no visible window '%s'\n", utf8(argv[2]).c_str());
            return 1;
        }
        RECT r{};
        GetWindowRect(hwnd, &r);
        std::printf("window '%s' visible, %ld x %ld\n", utf8(argv[2]).c_str(), r.right - r.left,
                    r.bottom - r.top);
        return 0;
    }
    if (cmd == L"gone" && argc >= 3) {
        const ULONGLONG deadline = GetTickCount64() + seconds_arg(argc, argv, 3) * 1000ULL;
        while (visible_window(argv[2]) && GetTickCount64() < deadline) {
            pump(200);
        }
        const bool gone = !visible_window(argv[2]);
        std::printf("%s '%s'\n", gone ? "no window" : "FAIL still a window", utf8(argv[2]).c_str());
        return gone ? 0 : 1;
    }
    if ((cmd == L"close" || cmd == L"close-program") && argc == 3) {
        return close_window(argv[2], cmd == L"close-program");
    }
    if (cmd == L"keys" && argc >= 3) {
        for (int i = 2; i < argc; ++i) {
            if (!press(argv[i])) {
                std::printf("FAIL could not press '%s'\n", utf8(argv[i]).c_str());
                return 1;
            }
            pump(100);
        }
        std::printf("pressed %d key(s)\n", argc - 2);
        return 0;
    }
    if (cmd == L"read-bottom" && argc == 5) {
        return read_bottom(argv[2], _wtoi(argv[3]), utf8(argv[4]));
    }
    if ((cmd == L"patient" || cmd == L"painted-patient") && argc == 7) {
        return patient(argv[2], argv[3], argv[4], argv[5], argv[6], cmd == L"painted-patient");
    }
    std::fprintf(stderr, "usage: see the top of tests/windows/wine_driver.cpp\n");
    return 2;
}

int wmain(int argc, wchar_t** argv) {
    const int status = run(argc, argv);
    // Ends at once once its output is out: under Wine the C++ runtime's unloading at exit can
    // wait forever on a lock that a thread of a loaded library left held, and the script
    // waiting for this step would hang with it.
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
    return status;
}
