#include "platform/win32/win32_uiautomation.h"
#include "platform/win32/win32_text.h"
#include "platform/win32/win32_windows.h"

#include <windows.h>

#include <ole2.h>

// The identifiers of CUIAutomation and its interfaces are defined in this file.
#include <initguid.h>

#include <uiautomationclient.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace tw::platform {

namespace {

// Holds one COM interface pointer and releases it.
template <typename T> class Com {
public:
    Com() = default;
    ~Com() {
        if (p_) {
            p_->Release();
        }
    }
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;

    T** put() { return &p_; }
    void** put_void() { return reinterpret_cast<void**>(&p_); }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A BSTR freed when it goes.
class Bstr {
public:
    ~Bstr() { SysFreeString(s_); }
    BSTR* put() { return &s_; }
    // The text up to its first terminator, trimmed.
    std::wstring trimmed() const {
        return s_ ? win32::trimmed(std::wstring(s_, wcsnlen(s_, SysStringLen(s_)))) : L"";
    }

private:
    BSTR s_ = nullptr;
};

struct ComFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

void check(HRESULT hr, const char* what) {
    if (FAILED(hr)) {
        throw ComFailure(std::string(what) + ": " + win32::system_message(unsigned(hr)));
    }
}

using Steady = std::chrono::steady_clock;

// Bounds each call into the other program by the time the walk has left. Windows before 8
// has no IUIAutomation2: there only the checks between the calls bound the walk.
class CallBound {
public:
    CallBound(IUIAutomation& automation, Steady::time_point deadline) : deadline_(deadline) {
        automation.QueryInterface(IID_IUIAutomation2, bounded_.put_void());
    }

    // False when the walk's time is up; otherwise the next call may take what is left.
    bool next_call() {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline_ - Steady::now());
        if (left.count() <= 0) {
            return false;
        }
        if (bounded_) {
            bounded_->put_ConnectionTimeout(DWORD(left.count()));
            bounded_->put_TransactionTimeout(DWORD(left.count()));
        }
        return true;
    }

private:
    Steady::time_point deadline_;
    Com<IUIAutomation2> bounded_;
};

void append(AutomationTexts& out, const Bstr& text, const std::optional<WindowRect>& rect) {
    const std::wstring t = text.trimmed();
    if (!t.empty()) {
        out.texts.push_back(win32::narrow(t));
        out.rects.push_back(rect);
    }
}

// Each element's name, then its Value pattern's value, with the element's bounding rectangle.
// A failure before the walk is thrown; a failure with one element skips what is left of that
// element. Every element is a call into the other program: the walk as a whole is bounded,
// the window's element and the search for its descendants included.
void walk(HWND hwnd, std::chrono::milliseconds per_walk, AutomationTexts& out) {
    const auto deadline = Steady::now() + per_walk;
    Com<IUIAutomation> automation;
    check(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                           automation.put_void()),
          "CoCreateInstance(CUIAutomation)");
    CallBound bound(*automation.operator->(), deadline);
    const auto time_is_up = [&](int read) {
        out.error = win32::walk_time_is_up(per_walk, std::size_t(read), "elements");
    };
    if (!bound.next_call()) {
        time_is_up(0);
        return;
    }
    Com<IUIAutomationElement> root;
    check(automation->ElementFromHandle(hwnd, root.put()), "ElementFromHandle");
    if (!root) {
        return;
    }
    Com<IUIAutomationCondition> every;
    check(automation->CreateTrueCondition(every.put()), "CreateTrueCondition");
    if (!bound.next_call()) {
        time_is_up(0);
        return;
    }
    Com<IUIAutomationElementArray> found;
    const HRESULT searched = root->FindAll(TreeScope_Descendants, every.operator->(), found.put());
    if (FAILED(searched) && Steady::now() >= deadline) {
        time_is_up(0);
        return;
    }
    check(searched, "FindAll");
    if (!found) {
        return;
    }
    int length = 0;
    check(found->get_Length(&length), "IUIAutomationElementArray::get_Length");
    for (int i = 0; i < length; ++i) {
        if (!bound.next_call()) {
            time_is_up(i);
            return;
        }
        Com<IUIAutomationElement> element;
        Bstr name;
        if (FAILED(found->GetElement(i, element.put())) || !element ||
            FAILED(element->get_CurrentName(name.put()))) {
            continue;
        }
        BOOL offscreen = FALSE;
        if (SUCCEEDED(element->get_CurrentIsOffscreen(&offscreen)) && offscreen) {
            continue; // not on the screen: no evidence of what the window shows
        }
        std::optional<WindowRect> rect;
        if (RECT r{}; SUCCEEDED(element->get_CurrentBoundingRectangle(&r))) {
            rect = WindowRect{r.left, r.top, r.right, r.bottom};
        }
        append(out, name, rect);
        Com<IUnknown> pattern;
        if (FAILED(element->GetCurrentPattern(UIA_ValuePatternId, pattern.put())) || !pattern) {
            continue;
        }
        Com<IUIAutomationValuePattern> value_pattern;
        Bstr value;
        if (FAILED(
                pattern->QueryInterface(IID_IUIAutomationValuePattern, value_pattern.put_void())) ||
            !value_pattern || FAILED(value_pattern->get_CurrentValue(value.put()))) {
            continue;
        }
        append(out, value, rect);
    }
}

} // namespace

AutomationTexts Win32UiAutomation::element_texts(WindowHandle window) {
    AutomationTexts out;
    // A single-threaded apartment, the GUI thread's model; a thread that already chose the
    // other model keeps it.
    const HRESULT init = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE) {
        out.outcome = AutomationTexts::Outcome::ComponentMissing;
        return out;
    }
    try {
        walk(win32::to_hwnd(window), per_walk_, out);
    } catch (const std::exception& e) {
        out.outcome = AutomationTexts::Outcome::Failed;
        out.texts.clear();
        out.rects.clear();
        out.error = e.what();
    }
    if (SUCCEEDED(init)) {
        CoUninitialize();
    }
    return out;
}

} // namespace tw::platform
