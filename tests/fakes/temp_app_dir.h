#pragma once

#include "common/startup.h"

#include <QTemporaryDir>

namespace tw::fakes {

// Points APP_DIR (and the files kept in it) at a fresh temporary folder while it lives.
class TempAppDir {
public:
    TempAppDir() : previous_(APP_DIR) { set_app_dir(dir_.path()); }
    ~TempAppDir() { set_app_dir(previous_); }
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

} // namespace tw::fakes
