#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
#include <vector>

namespace tw::platform {

namespace {

std::string type_name(DWORD type) {
    switch (type) {
    case REG_DWORD:
        return "REG_DWORD";
    case REG_QWORD:
        return "REG_QWORD";
    case REG_BINARY:
        return "REG_BINARY";
    case REG_MULTI_SZ:
        return "REG_MULTI_SZ";
    case REG_NONE:
        return "REG_NONE";
    default:
        return "registry type " + std::to_string(type);
    }
}

} // namespace

RegistryValue Win32Registry::read_current_user(const std::string& key_path,
                                               const std::string& value_name) {
    RegistryValue result;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, win32::widen(key_path).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return result;
    }
    const std::wstring name = win32::widen(value_name);
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data;
    // The value may grow between the two calls; ask again with the size it reports. A value
    // that is still growing after the last attempt counts as a failed read.
    bool filled = false;
    for (int attempt = 0; status == ERROR_SUCCESS && attempt < 3; ++attempt) {
        data.assign(size_t(size) + sizeof(wchar_t), 0);
        DWORD got = size;
        status = RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &got);
        if (status == ERROR_MORE_DATA) {
            size = got;
            status = ERROR_SUCCESS;
            continue;
        }
        size = got;
        filled = status == ERROR_SUCCESS;
        break;
    }
    RegCloseKey(key);
    if (!filled) {
        return result;
    }
    data.resize(size);
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                          data.size() / sizeof(wchar_t));
        // The text ends at its first NUL: stored strings usually carry one, some writers add
        // none, and whatever follows it is not part of the value.
        const size_t end = text.find(L'\0');
        if (end != std::wstring::npos) {
            text.resize(end);
        }
        result.kind = RegistryValue::Kind::Text;
        result.text = win32::narrow(text);
        return result;
    }
    result.kind = RegistryValue::Kind::Other;
    result.type_name = type_name(type);
    result.empty_or_zero = std::all_of(data.begin(), data.end(), [](BYTE b) { return b == 0; });
    return result;
}

} // namespace tw::platform
