/*
 * Builds the frames and reply data a B1 sends, judges the data of requests, and follows how far a
 * print has come. The functions keep no state between calls; only the print sequence does, as a
 * stage and a flag that excuses one early restart. Refused data and broken order are returned as
 * text, so the caller decides how to answer them.
 */
#include "printer-sim/sim_protocol.h"

#include "printer-sim/printer_simulator.h"
#include "thermlink/printer.h"

namespace tw::printersim {

QByteArray frame_of(std::uint8_t type, const QByteArray& data) {
    QByteArray frame("\x55\x55", 2);
    frame.append(char(type));
    // The length is a single byte, so a frame can carry at most 255 bytes of data.
    frame.append(char(data.size()));
    frame.append(data);
    // The checksum covers type, length and data, not the 55 55 or AA AA around them. Type 04 with
    // data 01 gives 04 ^ 01 ^ 01 = 04, so the frame is 55 55 04 01 01 04 AA AA.
    std::uint8_t checksum = type ^ std::uint8_t(data.size());
    for (const char b : data) {
        checksum ^= std::uint8_t(b);
    }
    frame.append(char(checksum));
    frame.append("\xAA\xAA", 2);
    return frame;
}

// Keeps the low 16 bits, high byte first: 266 becomes 01 0A.
QByteArray u16(unsigned value) {
    QByteArray out;
    out.append(char((value >> 8) & 0xFF));
    out.append(char(value & 0xFF));
    return out;
}

QString hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

QString name_of(std::uint8_t type) {
    return thermlink::request_name(type) +
           QStringLiteral(" (0x%1)").arg(type, 2, 16, QLatin1Char('0'));
}

bool applies(int rule, std::uint8_t type) {
    return rule == ANY_REQUEST || rule == int(type);
}

// Written out here rather than taken from the client, so that a wrong reply type in the
// client is not met by the same mistake on this side.
std::uint8_t reply_type_of(std::uint8_t request) {
    switch (request) {
    case 0x1A: // GET_RFID
        return 0x1B;
    case 0xDC: // HEARTBEAT
        return 0xDD;
    case 0x23: // SET_LABEL_TYPE
        return 0x33;
    case 0x21: // SET_LABEL_DENSITY
        return 0x31;
    case 0x01: // START_PRINT
        return 0x02;
    case 0xF3: // END_PRINT
        return 0xF4;
    case 0x03: // START_PAGE_PRINT
        return 0x04;
    case 0xE3: // END_PAGE_PRINT
        return 0xE4;
    case 0x20: // ALLOW_PRINT_CLEAR
        return 0x30;
    case 0x13: // SET_DIMENSION
        return 0x14;
    case 0x15: // SET_QUANTITY
        return 0x16;
    case 0xA3: // GET_PRINT_STATUS
        return 0xB3;
    default:
        return NOT_SUPPORTED_REPLY;
    }
}

QByteArray info_value(int key, int density, int label_type) {
    switch (thermlink::InfoEnum(key)) {
    case thermlink::InfoEnum::DENSITY:
        return QByteArray(1, char(density));
    case thermlink::InfoEnum::PRINTSPEED:
        return QByteArray(1, char(1));
    case thermlink::InfoEnum::LABELTYPE:
        return QByteArray(1, char(label_type));
    case thermlink::InfoEnum::LANGUAGETYPE:
        return QByteArray(1, char(1));
    case thermlink::InfoEnum::AUTOSHUTDOWNTIME:
        return QByteArray(1, char(2));
    case thermlink::InfoEnum::DEVICETYPE:
        return u16(4096);
    case thermlink::InfoEnum::SOFTVERSION:
        return u16(266);
    case thermlink::InfoEnum::BATTERY:
        return QByteArray(1, char(4));
    case thermlink::InfoEnum::DEVICESERIAL:
        return QByteArray::fromHex("12ab0042c0ffee");
    case thermlink::InfoEnum::HARDVERSION:
        return u16(100);
    }
    // A key that matches no case above is still answered, with one zero byte.
    return QByteArray(1, '\0');
}

// Both texts are preceded by their length in one byte, which must stay in step with the text. The
// whole record is 8 + 1 + 13 + 1 + 10 + 2 + 2 + 1 = 38 bytes.
QByteArray tag_record() {
    const QByteArray barcode = "6972842743589";
    const QByteArray serial = "PZ1G223456";
    return QByteArray::fromHex("8804a1b2c3d4e5f6") + char(barcode.size()) + barcode +
           char(serial.size()) + serial + u16(230) + u16(12) + char(1);
}

QByteArray heartbeat_data(bool lid_open, int battery, bool paper_out) {
    QByteArray beat(13, '\0');
    beat[9] = char(lid_open ? 1 : 0);
    beat[10] = char(battery);
    beat[11] = char(paper_out ? 1 : 0);
    beat[12] = 1;
    return beat;
}

std::optional<QString> refused_data(std::uint8_t type, const QByteArray& data) {
    const int first = data.isEmpty() ? -1 : std::uint8_t(data[0]);
    bool ok = false;
    switch (type) {
    case code::GET_INFO:
        ok = data.size() == 1;
        break;
    case code::SET_LABEL_DENSITY:
        ok = data.size() == 1 && first >= 1 && first <= 5;
        break;
    case code::SET_LABEL_TYPE:
        ok = data.size() == 1 && first >= 1 && first <= 3;
        break;
    case code::SET_DIMENSION:
        // Two 16-bit values, neither of which may be zero. OR-ing the bytes of a pair tests that
        // without joining them: 00 F0 passes, 00 00 is refused.
        ok = data.size() == 4 && (std::uint8_t(data[0]) | std::uint8_t(data[1])) != 0 &&
             (std::uint8_t(data[2]) | std::uint8_t(data[3])) != 0;
        break;
    case code::SET_QUANTITY:
        // Only the length is checked; any quantity is accepted, zero included.
        ok = data.size() == 2;
        break;
    case code::GET_RFID:
    case code::HEARTBEAT:
    case code::START_PRINT:
    case code::END_PRINT:
    case code::START_PAGE_PRINT:
    case code::END_PAGE_PRINT:
    case code::ALLOW_PRINT_CLEAR:
    case code::GET_PRINT_STATUS:
        // These requests carry exactly one byte, 01; empty data is refused too.
        ok = data == QByteArray(1, '\x01');
        break;
    // IMAGE_ROW has no case and would be reported as unknown, so image rows must not be passed
    // through here.
    default:
        return QStringLiteral("unknown request 0x%1 with data %2")
            .arg(type, 2, 16, QLatin1Char('0'))
            .arg(hex(data));
    }
    if (ok) {
        return std::nullopt;
    }
    return QStringLiteral("%1 with data a B1 does not accept: '%2'").arg(name_of(type), hex(data));
}

// Looks the request up in a table of allowed steps and moves the stage along. A request out of
// order is reported, but the stage still moves to where that request leads, so one skipped step
// gives one complaint: START_PRINT straight after the density is reported as waiting for
// SET_LABEL_TYPE, and the START_PAGE_PRINT that follows passes.
std::vector<QString> PrintSequence::follow(std::uint8_t type) {
    struct Step {
        std::uint8_t code;
        Stage from;
        Stage to;
    };
    // Each stage is the start of exactly one step, which lets the expected request be found from
    // the stage alone. END_PRINT leads back to its own stage because it may be repeated; only
    // end_print_answered() finishes the print.
    static const Step SEQUENCE[] = {
        {code::SET_LABEL_DENSITY, Stage::Idle, Stage::DensitySet},
        {code::SET_LABEL_TYPE, Stage::DensitySet, Stage::LabelTypeSet},
        {code::START_PRINT, Stage::LabelTypeSet, Stage::PrintStarted},
        {code::START_PAGE_PRINT, Stage::PrintStarted, Stage::PageStarted},
        {code::SET_DIMENSION, Stage::PageStarted, Stage::Rows},
        {code::END_PAGE_PRINT, Stage::Rows, Stage::PageEnded},
        {code::END_PRINT, Stage::PageEnded, Stage::PageEnded},
    };
    const auto expected = [this]() -> QString {
        for (const Step& step : SEQUENCE) {
            if (step.from == stage_) {
                return name_of(step.code);
            }
        }
        return QStringLiteral("nothing");
    };
    std::vector<QString> broken;
    // The density (or the wake-up probes) begin a new attempt: fine after a finished print, or
    // after one that the simulator broke off itself.
    const bool begins_attempt =
        type == code::SET_LABEL_DENSITY || type == code::GET_INFO || type == code::HEARTBEAT;
    if (begins_attempt && stage_ != Stage::Idle) {
        if (!disturbed_) {
            broken.push_back(QStringLiteral("%1 began a new print while the last one waited for %2")
                                 .arg(name_of(type), expected()));
        }
        // Back to the start before the table is searched, so that SET_LABEL_DENSITY finds the
        // stage it needs and is not reported a second time. The complaint above has to come first,
        // as it names the request the old stage waited for.
        stage_ = Stage::Idle;
    }
    // The excuse ends with the first request handled at Idle, so a disturbance in one attempt does
    // not cover an early restart of the next.
    if (stage_ == Stage::Idle) {
        disturbed_ = false;
    }
    for (const Step& step : SEQUENCE) {
        if (step.code != type) {
            continue;
        }
        if (stage_ != step.from) {
            broken.push_back(QStringLiteral("%1 out of order: the print sequence waited for %2")
                                 .arg(name_of(type), expected()));
        }
        stage_ = step.to;
        return broken;
    }
    // Requests without a step in the table, such as GET_RFID or GET_PRINT_STATUS, are fine at
    // Idle. During a print they are reported, but the stage stays where it was and the print can
    // go on.
    if (stage_ != Stage::Idle) {
        broken.push_back(QStringLiteral("%1 in the middle of a print, which waited for %2")
                             .arg(name_of(type), expected()));
    }
    return broken;
}

} // namespace tw::printersim
