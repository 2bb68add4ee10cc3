/*
 * Reads Best Practice's current patient from the registry and turns the raw value into a display
 * name. The reader tries the keys in order and stops at the first value the parser accepts. The
 * parser drops one leading form of address, fixes the case of each word and rejects what does not
 * look like a full name. No state is kept between calls.
 */
#include "capture/bp_registry.h"

#include "common/errors.h"
#include "common/text.h"

#include <algorithm>

namespace tw::capture {

namespace {

// Upper-cases the first character (a whole code point, possibly into several letters, as
// "ß" into "SS") and leaves the rest as it is.
QString _cap(const QString& s) {
    if (s.isEmpty()) {
        return s;
    }
    // A character beyond the 16-bit range takes two units; cutting between them would break it.
    const qsizetype first_len = (s.size() > 1 && s.at(0).isHighSurrogate()) ? 2 : 1;
    return s.left(first_len).toUpper() + s.mid(first_len);
}

QString cap_pieces(const QString& word, QChar sep) {
    if (!word.contains(sep)) {
        return word;
    }
    QStringList pieces = word.split(sep);
    for (QString& p : pieces) {
        p = _cap(p);
    }
    return pieces.join(sep);
}

// A word all in capitals, or with two or more of them, is lower-cased first, then each piece is
// capitalised: "O'BRIEN-SMITH" gives "O'Brien-Smith". A single inner capital stays: "deSouza"
// gives "DeSouza".
QString _tidy(QString word) {
    bool has_cased = false;
    bool has_lower = false;
    int upper_count = 0;
    for (char32_t cp : word.toUcs4()) {
        if (QChar::isLower(cp)) {
            has_lower = true;
            has_cased = true;
        } else if (QChar::isUpper(cp)) {
            ++upper_count;
            has_cased = true;
        } else if (QChar::isTitleCase(cp)) {
            has_cased = true;
        }
    }
    const bool in_capitals = has_cased && !has_lower;
    if (in_capitals || upper_count > 1) {
        word = word.toLower();
    }
    word = cap_pieces(word, QLatin1Char('-'));
    word = cap_pieces(word, QLatin1Char('\''));
    return _cap(word);
}

} // namespace

std::optional<QString> parse_bp_registry_name(const QString& raw) {
    if (raw.isEmpty()) {
        return std::nullopt;
    }
    QStringList words = text::split_white(raw);
    if (!words.isEmpty()) {
        QString first = words.first();
        // The title list holds no dots, so "Dr." must become "dr" to match.
        while (first.endsWith(QLatin1Char('.'))) {
            first.chop(1);
        }
        if (_NAME_TITLES.contains(first.toLower())) {
            words.removeFirst();
        }
    }
    if (words.isEmpty()) {
        return std::nullopt;
    }
    for (QString& w : words) {
        w = _tidy(w);
    }
    const QString joined = words.join(QLatin1Char(' '));
    const auto code_points = joined.toUcs4(); // letters beyond the 16-bit range too
    const bool has_letter = std::any_of(code_points.begin(), code_points.end(),
                                        [](auto c) { return QChar::isLetter(char32_t(c)); });
    // The count is taken after the title is dropped: "Dr Smith" leaves one word and gives no name.
    if (words.size() < 2 || !has_letter) {
        return std::nullopt;
    }
    return joined;
}

BpCurrentPatient read_bp_current_patient(platform::Registry& registry) {
    BpCurrentPatient result;
    for (const char* path : _BP_REGISTRY_PATHS) {
        const platform::RegistryValue value = registry.read_current_user(path, BP_VALUE_NAME);
        if (value.kind == platform::RegistryValue::Kind::Missing) {
            continue;
        }
        // Set even when no name follows: run_capture_chain takes available without a name as no
        // open record.
        result.available = true;
        QString text;
        if (value.kind == platform::RegistryValue::Kind::Text) {
            text = QString::fromStdString(value.text);
        } else if (!value.empty_or_zero) {
            throw Error("TypeError",
                        QStringLiteral("%1 under %2 is %3, not text")
                            .arg(QString::fromLatin1(BP_VALUE_NAME), QString::fromLatin1(path),
                                 QString::fromStdString(value.type_name)));
        }
        // An empty or unusable value falls through to the next key.
        if (auto name = parse_bp_registry_name(text)) {
            result.name = std::move(name);
            return result;
        }
    }
    return result;
}

} // namespace tw::capture
