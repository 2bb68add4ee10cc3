#pragma once

// Recorders with knobs standing in for the operating system in tests.

#include "platform/platform.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace tw::fakes {

class FakeRegistry : public platform::Registry {
public:
    platform::RegistryValue read_current_user(const std::string& key_path,
                                              const std::string& value_name) override;

    void set_text(const std::string& key_path, const std::string& value_name,
                  const std::string& text);
    void set_other(const std::string& key_path, const std::string& value_name, bool empty_or_zero);

    std::map<std::pair<std::string, std::string>, platform::RegistryValue> values;
    std::vector<std::string> keys_read; // every key path asked for, in order
};

class FakeClock : public platform::Clock {
public:
    double now_seconds() override { return now; }
    platform::LocalTime local_now() override { return local; }

    double now = 1'700'000'000.0;
    platform::LocalTime local{2025, 3, 4, 9, 15, 2};
};

class FakeShell : public platform::Shell {
public:
    std::string open_with_associated_program(const std::string& path) override {
        opened.push_back(path);
        return failure;
    }

    std::vector<std::string> opened;
    std::string failure; // what the next open reports; empty for success
};

struct ShownDialog {
    QString kind; // "warning", "error" or "information"
    QString title;
    QString text;
};

class FakeDialogs : public platform::Dialogs {
public:
    void warning(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("warning"), title, text});
    }
    void error(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("error"), title, text});
    }
    void information(QWidget*, const QString& title, const QString& text) override {
        shown.push_back({QStringLiteral("information"), title, text});
    }

    std::vector<ShownDialog> shown;
};

class FakeSerialPorts : public platform::SerialPorts {
public:
    QList<platform::SerialPortRecord> list_ports() override { return ports; }

    QList<platform::SerialPortRecord> ports;
};

// A platform made of fakes, with typed handles on each.
struct FakePlatform {
    FakePlatform();

    std::shared_ptr<FakeRegistry> registry;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<FakeShell> shell;
    std::shared_ptr<FakeDialogs> dialogs;
    std::shared_ptr<FakeSerialPorts> serial_ports;

    platform::Platform platform() const;
};

} // namespace tw::fakes
