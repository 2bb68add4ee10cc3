#include "fakes/fake_platform.h"

namespace tw::fakes {

platform::RegistryValue FakeRegistry::read_current_user(const std::string& key_path,
                                                        const std::string& value_name) {
    keys_read.push_back(key_path);
    const auto it = values.find({key_path, value_name});
    return it == values.end() ? platform::RegistryValue{} : it->second;
}

void FakeRegistry::set_text(const std::string& key_path, const std::string& value_name,
                            const std::string& text) {
    platform::RegistryValue v;
    v.kind = platform::RegistryValue::Kind::Text;
    v.text = text;
    values[{key_path, value_name}] = v;
}

void FakeRegistry::set_other(const std::string& key_path, const std::string& value_name,
                             bool empty_or_zero) {
    platform::RegistryValue v;
    v.kind = platform::RegistryValue::Kind::Other;
    v.empty_or_zero = empty_or_zero;
    v.type_name = "REG_DWORD";
    values[{key_path, value_name}] = v;
}

FakePlatform::FakePlatform()
    : registry(std::make_shared<FakeRegistry>()), clock(std::make_shared<FakeClock>()),
      shell(std::make_shared<FakeShell>()), dialogs(std::make_shared<FakeDialogs>()),
      serial_ports(std::make_shared<FakeSerialPorts>()) {}

platform::Platform FakePlatform::platform() const {
    return {registry, clock, shell, dialogs, serial_ports};
}

} // namespace tw::fakes
