// Arbitrary bytes as the settings file. Loading must never fail, and whatever it gives must be
// a record over the six known keys that can be copied and written back. It all runs on a
// thread with a small stack, so that recursion as deep as an input of a few kilobytes can
// nest overflows here, as a file nested a hundred times deeper overflows the program's stack.
#include "common/startup.h"
#include "fuzz_input.h"
#include "storage/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <pthread.h>

namespace {

using tw::fuzz::check;

struct Input {
    const std::uint8_t* data;
    std::size_t size;
};

void load_and_write(const std::uint8_t* data, std::size_t size) {
    {
        QFile file(tw::SETTINGS_FILE);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    const tw::LoadedSettings loaded =
        tw::load_settings(tw::platform::LocalTime{2026, 12, 16, 9, 30, 0});
    const tw::Settings& record = loaded.record;
    check(record.is_object());
    if (!loaded.notice.isEmpty()) {
        // A file that cannot be used is set aside whole, never overwritten.
        check(!QFile::exists(tw::SETTINGS_FILE));
        QFile kept(QFileInfo(tw::SETTINGS_FILE)
                       .dir()
                       .filePath(QStringLiteral("settings.invalid-20261216-093000.json")));
        check(kept.open(QIODevice::ReadOnly));
        check(kept.readAll() == QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
        kept.close();
        check(kept.remove());
    }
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
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    static const bool ready = [] {
        tw::set_app_dir(dir.path());
        return dir.isValid();
    }();
    check(ready);
    Input input{data, size};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    check(pthread_create(
              &thread, &attr,
              [](void* arg) -> void* {
                  const auto* in = static_cast<const Input*>(arg);
                  load_and_write(in->data, in->size);
                  return nullptr;
              },
              &input) == 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return 0;
}
