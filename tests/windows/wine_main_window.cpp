// Drives the Windows program under Wine from the outside, the way a user would meet it:
// waits for its main window to appear, looks for texts in it through Active Accessibility
// (Qt's widgets are not Win32 controls, but Qt answers WM_GETOBJECT for them), then closes
// the window with the close message of its title bar and waits for the program to end.
//
//   tw-wine-main-window <window title> <text>...
//
// Prints one line per step; exits 0 when every step passed.
#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr DWORD APPEAR_TIMEOUT_MS = 60000;
constexpr DWORD TEXT_TIMEOUT_MS = 10000;
constexpr DWORD EXIT_TIMEOUT_MS = 20000;

// The first conversion call only measures and the second fills the string. Empty input returns
// early because WideCharToMultiByte treats a length of 0 as an error.
std::string utf8(const std::wstring& w) {
    if (w.empty()) {
        return {};
    }
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// Every accessible name and value below `acc`, depth first.
void collect_texts(IAccessible* acc, std::vector<std::wstring>& out, int depth) {
    // Bounds the recursion in case the tree is very deep or an element leads back to an ancestor.
    if (depth > 32) {
        return;
    }
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    // A successful call can still leave the text null when the element has no name, so both are
    // checked. The caller owns the returned BSTR and must free it.
    if (SUCCEEDED(acc->get_accName(self, &text)) && text) {
        out.emplace_back(text, SysStringLen(text));
        SysFreeString(text);
    }
    // Cleared because the old pointer has been freed and must not be seen again if the next call
    // leaves it untouched.
    text = nullptr;
    if (SUCCEEDED(acc->get_accValue(self, &text)) && text) {
        out.emplace_back(text, SysStringLen(text));
        SysFreeString(text);
    }
    long count = 0;
    if (FAILED(acc->get_accChildCount(&count)) || count <= 0) {
        return;
    }
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    long got = 0;
    if (FAILED(AccessibleChildren(acc, 0, count, children.data(), &got))) {
        return;
    }
    // Only the first `got` entries were filled in, which can be fewer than `count`.
    for (long i = 0; i < got; ++i) {
        VARIANT& child = children[std::size_t(i)];
        // A child is either an object of its own, which is walked recursively, or a plain number,
        // whose name has to be asked of the parent. Release balances QueryInterface, and
        // VariantClear below drops the reference held by the variant itself.
        if (child.vt == VT_DISPATCH && child.pdispVal) {
            IAccessible* sub = nullptr;
            if (SUCCEEDED(child.pdispVal->QueryInterface(IID_IAccessible,
                                                         reinterpret_cast<void**>(&sub)))) {
                collect_texts(sub, out, depth + 1);
                sub->Release();
            }
        } else if (child.vt == VT_I4) {
            BSTR name = nullptr;
            if (SUCCEEDED(acc->get_accName(child, &name)) && name) {
                out.emplace_back(name, SysStringLen(name));
                SysFreeString(name);
            }
        }
        VariantClear(&child);
    }
}

// Starts at the client area, so the title bar is not searched. If the window gives no accessible
// object the list is empty, and the polling caller simply tries again.
std::vector<std::wstring> window_texts(HWND hwnd) {
    std::vector<std::wstring> texts;
    IAccessible* acc = nullptr;
    if (SUCCEEDED(AccessibleObjectFromWindow(hwnd, DWORD(OBJID_CLIENT), IID_IAccessible,
                                             reinterpret_cast<void**>(&acc))) &&
        acc) {
        collect_texts(acc, texts, 0);
        acc->Release();
    }
    return texts;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tw-wine-main-window <window title> <text>...\n");
        return 2;
    }
    const std::wstring title = argv[1];

    HWND hwnd = nullptr;
    const ULONGLONG appear_deadline = GetTickCount64() + APPEAR_TIMEOUT_MS;
    while (GetTickCount64() < appear_deadline) {
        hwnd = FindWindowW(nullptr, title.c_str());
        if (hwnd && IsWindowVisible(hwnd)) {
            break;
        }
        // Forgets a window that exists but is still hidden; otherwise the check after the loop
        // would accept it when time runs out.
        hwnd = nullptr;
        Sleep(200);
    }
    if (!hwnd) {
        std::printf("FAIL no visible window titled '%s'\n", utf8(title).c_str());
        return 1;
    }
    RECT r{};
    GetWindowRect(hwnd, &r);
    std::printf("window '%s' visible, %ld x %ld\n", utf8(title).c_str(), r.right - r.left,
                r.bottom - r.top);

    // A missing text is only recorded here, so the remaining texts are still checked and the
    // program is still closed.
    bool ok = true;
    if (argc > 2) {
        // The accessibility calls need COM on this thread. window_texts releases its interface
        // pointers before it returns, so none is left when CoUninitialize runs.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        for (int i = 2; i < argc; ++i) {
            const std::wstring wanted = argv[i];
            bool found = false;
            const ULONGLONG deadline = GetTickCount64() + TEXT_TIMEOUT_MS;
            std::vector<std::wstring> texts;
            // Each wanted text gets its own 10 seconds, and the tree is read afresh on each try
            // because the window may still be filling in. A match is a substring of one name or
            // value; on failure the texts of the last try are printed.
            while (!found && GetTickCount64() < deadline) {
                texts = window_texts(hwnd);
                for (const auto& t : texts) {
                    found = found || t.find(wanted) != std::wstring::npos;
                }
                if (!found) {
                    Sleep(250);
                }
            }
            std::printf("%s text '%s'\n", found ? "found" : "FAIL missing", utf8(wanted).c_str());
            if (!found) {
                ok = false;
                std::printf("  %zu texts seen:\n", texts.size());
                for (const auto& t : texts) {
                    std::printf("  '%s'\n", utf8(t).c_str());
                }
            }
        }
        CoUninitialize();
    }

    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // Opened before the close message, while the window still identifies its process. The handle
    // also keeps the exit code readable after the program has ended.
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    if (!process) {
        std::printf("FAIL cannot watch the program's process\n");
        return 1;
    }
    // The exit code means something only if the wait succeeded; for a running process
    // GetExitCodeProcess reports STILL_ACTIVE, so `ended` is tested before the code is used.
    const bool ended = WaitForSingleObject(process, EXIT_TIMEOUT_MS) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (!ended) {
        std::printf("FAIL the program did not end after its window was closed\n");
        return 1;
    }
    std::printf("closed, the program ended with exit code %lu\n", code);
    // Both conditions count: a missing text gives 1 even when the program ended with code 0.
    return ok && code == 0 ? 0 : 1;
}
