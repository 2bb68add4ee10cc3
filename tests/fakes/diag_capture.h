#pragma once

#include "common/diagnostics.h"

#include <string>
#include <vector>

namespace tw::fakes {

// Collects the diagnostic lines written while it lives.
class DiagCapture {
public:
    DiagCapture() : sink_([this](const std::string& l) { lines.push_back(l); }) {}
    std::vector<std::string> lines;

private:
    diag::ScopedSink sink_;
};

} // namespace tw::fakes
