// Arbitrary bytes as the settings file. Loading must never fail, and whatever it gives must be
// a record over the six known keys that can be copied and written back.
#include "common/startup.h"
#include "storage/settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool ready = [] {
        tw::set_app_dir(dir.path());
        return dir.isValid();
    }();
    check(ready);
    {
        QFile file(tw::SETTINGS_FILE);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const tw::Settings record = tw::load_settings();
    check(record.is_object());
    const tw::Settings& defaults = tw::DEFAULT_SETTINGS();
    check(record.size() >= defaults.size());
    auto it = record.begin();
    for (auto d = defaults.begin(); d != defaults.end(); ++d, ++it) {
        check(it.key() == d.key()); // the six keys first, in their order
    }
    // Copying and writing recurse over the record's depth.
    const tw::Settings copy = record;
    const std::string text = tw::settings_file_text(copy);
    check(tw::Settings::parse(text) == record);
    return 0;
}
