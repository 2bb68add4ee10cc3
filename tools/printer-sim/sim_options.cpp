/*
 * Turns the command line into the simulator's configuration. The options are declared and parsed
 * first, then small helpers convert their values, and a value that cannot be used is thrown as a
 * private type and caught in the same function, which hands back a message and no configuration.
 * The log callback is chosen last and prints through the same line writer that is offered to the
 * rest of the program.
 */
#include "printer-sim/sim_options.h"

#include <QCommandLineParser>
#include <QDir>

#include <cstdio>

namespace tw::printersim {

namespace {

// An option whose value cannot be used; what to say about it.
struct UnusableOption {
    QString problem;
};

// A request code in decimal or 0x-hexadecimal, or "all".
int request_code(const QString& text, bool* ok) {
    if (text.compare(QLatin1String("all"), Qt::CaseInsensitive) == 0) {
        *ok = true;
        // This value is 0x100, one above the largest code accepted below, so "all" cannot be
        // confused with a real request.
        return ANY_REQUEST;
    }
    // Base 0 goes by the prefix: "0x21" and "33" both give 33, while a leading zero means octal,
    // so "010" gives 8. A request code is one byte, hence the limit of 255.
    const int code = text.toInt(ok, 0);
    *ok = *ok && code >= 0 && code <= 255;
    return code;
}

} // namespace

void say(const QString& line) {
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    // Flushed for each line, so that output sent to a pipe or file appears at once and not when a
    // buffer fills.
    std::fflush(stdout);
}

// On success `problem` is left untouched; on an unusable value it holds the message and the result
// is empty.
std::optional<SimulatorConfig> read_command_line(const QCoreApplication& app, QString& problem) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stands in for a NIIMBOT B1 printer on a pseudo-terminal and writes each "
                       "printed label as a PNG file."));
    parser.addHelpOption();
    const QCommandLineOption out({QStringLiteral("o"), QStringLiteral("out")},
                                 QStringLiteral("Folder for the label PNG files (default: .)."),
                                 QStringLiteral("dir"), QStringLiteral("."));
    const QCommandLineOption never_answer(QStringLiteral("never-answer"),
                                          QStringLiteral("Read requests but answer none."));
    const QCommandLineOption error_reply(
        QStringLiteral("error-reply"),
        QStringLiteral("Answer this request code (e.g. 0x21) or 'all' with an error frame."),
        QStringLiteral("code"));
    const QCommandLineOption not_supported(
        QStringLiteral("not-supported"),
        QStringLiteral("Answer this request code or 'all' with a not-supported frame."),
        QStringLiteral("code"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Send these bytes (hexadecimal) ahead of every reply."),
        QStringLiteral("hex"));
    const QCommandLineOption split(QStringLiteral("split-replies"),
                                   QStringLiteral("Send every reply in two writes, 0.7 s apart."));
    const QCommandLineOption end_print_false(
        QStringLiteral("end-print-false"),
        QStringLiteral("Answer END_PRINT with false N times per print."), QStringLiteral("n"));
    const QCommandLineOption silent_after(
        QStringLiteral("silent-after-rows"),
        QStringLiteral("Stop answering after N image rows of a page."), QStringLiteral("n"));
    const QCommandLineOption hang_up_after(
        QStringLiteral("hang-up-after-rows"),
        QStringLiteral("Close the port after N image rows of a page, then exit."),
        QStringLiteral("n"));
    const QCommandLineOption delay(QStringLiteral("reply-delay"),
                                   QStringLiteral("Wait this many milliseconds before each reply."),
                                   QStringLiteral("ms"));
    const QCommandLineOption battery(
        QStringLiteral("battery"),
        QStringLiteral("Report this battery level, 0 to 4 (default 4), in the heartbeat."),
        QStringLiteral("level"));
    const QCommandLineOption lid_open(
        QStringLiteral("lid-open"),
        QStringLiteral("Report the lid open in the heartbeat, and refuse to print."));
    const QCommandLineOption paper_out(
        QStringLiteral("paper-out"),
        QStringLiteral("Report no paper in the heartbeat, and refuse to print."));
    const QCommandLineOption roll(QStringLiteral("labels-on-roll"),
                                  QStringLiteral("Run out of paper once N labels have printed."),
                                  QStringLiteral("n"));
    const QCommandLineOption quiet({QStringLiteral("q"), QStringLiteral("quiet")},
                                   QStringLiteral("Do not log each frame."));
    parser.addOptions({out, never_answer, error_reply, not_supported, garbage, split,
                       end_print_false, silent_after, hang_up_after, delay, battery, lid_open,
                       paper_out, roll, quiet});
    // Does not return for --help or an unknown option: Qt prints its text and ends the process, so
    // neither case reaches `problem`.
    parser.process(app);

    // Call this and `code` only inside the try block below, which catches what they throw. The
    // fallback is returned unchecked, so it may be -1 for "off", although a negative number typed
    // by the user is refused.
    auto number = [&](const QCommandLineOption& option, int fallback) {
        if (!parser.isSet(option)) {
            return fallback;
        }
        bool ok = false;
        const int n = parser.value(option).toInt(&ok);
        if (!ok || n < 0) {
            // The last name is the long one when an option has both, so the message shows a form
            // that fits the two dashes.
            throw UnusableOption{
                QStringLiteral("--%1 needs a whole number").arg(option.names().constLast())};
        }
        return n;
    };
    auto code = [&](const QCommandLineOption& option) {
        if (!parser.isSet(option)) {
            return NO_REQUEST;
        }
        bool ok = false;
        const int c = request_code(parser.value(option), &ok);
        if (!ok) {
            throw UnusableOption{QStringLiteral("--%1 needs a request code or 'all'")
                                     .arg(option.names().constLast())};
        }
        return c;
    };

    SimulatorConfig config;
    // A reference into `config`, so the settings made here are part of what is returned.
    Behaviour& b = config.behaviour;
    try {
        b.never_answer = parser.isSet(never_answer);
        b.error_reply_to = code(error_reply);
        b.not_supported_reply_to = code(not_supported);
        // Characters that are not hex digits are skipped, so "55 0a" gives two bytes. Without the
        // option the value is empty, and no garbage is sent.
        b.garbage_before_reply = QByteArray::fromHex(parser.value(garbage).toLatin1());
        // The pause keeps its default of 700 ms, the 0.7 s named in the help text; change the two
        // together.
        b.split_replies = parser.isSet(split);
        b.end_print_false_count = number(end_print_false, 0);
        // Here and for the next limit -1 means never, because 0 is a value the user can give.
        b.silent_after_rows = number(silent_after, -1);
        b.hang_up_after_rows = number(hang_up_after, -1);
        b.reply_delay_ms = number(delay, 0);
        b.battery = number(battery, 4);
        // `number` has already refused negative values, so only the upper end is left to check.
        if (b.battery > 4) {
            throw UnusableOption{QStringLiteral("--battery needs a level from 0 to 4")};
        }
        b.lid_open = parser.isSet(lid_open);
        b.paper_out = parser.isSet(paper_out);
        b.labels_on_roll = number(roll, -1);
    } catch (const UnusableOption& unusable) {
        problem = unusable.problem;
        return std::nullopt;
    }
    // Made absolute so that the folder shown to the user is complete and does not depend on the
    // working directory later on.
    config.png_dir = QDir(parser.value(out)).absolutePath();
    if (!parser.isSet(quiet)) {
        config.log = [](const QString& line) {
            say(line);
        };
    } else {
        config.log = [](const QString& line) {
            // Picks lines by their opening words, which are written in finish_page() and
            // hang_up(). Rewording "label ... printed" or "hanging up" there would silence them
            // here.
            if (line.startsWith(QLatin1String("label")) ||
                line.startsWith(QLatin1String("hanging"))) {
                say(line);
            }
        };
    }
    return config;
}

} // namespace tw::printersim
