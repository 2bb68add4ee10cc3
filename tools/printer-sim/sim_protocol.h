#pragma once

// The B1's side of the packet protocol, as the simulator plays it: frames, the request codes
// and the replies a well-behaved B1 gives, the data it accepts with each request, and where a
// client stands in the print sequence. Nothing here touches the port.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tw::printersim {

// The request codes a B1 knows, written out here rather than taken from the client.
namespace code {
constexpr std::uint8_t GET_INFO = 0x40;
constexpr std::uint8_t GET_RFID = 0x1A;
constexpr std::uint8_t HEARTBEAT = 0xDC;
constexpr std::uint8_t SET_LABEL_TYPE = 0x23;
constexpr std::uint8_t SET_LABEL_DENSITY = 0x21;
constexpr std::uint8_t START_PRINT = 0x01;
constexpr std::uint8_t END_PRINT = 0xF3;
constexpr std::uint8_t START_PAGE_PRINT = 0x03;
constexpr std::uint8_t END_PAGE_PRINT = 0xE3;
constexpr std::uint8_t ALLOW_PRINT_CLEAR = 0x20;
constexpr std::uint8_t SET_DIMENSION = 0x13;
constexpr std::uint8_t SET_QUANTITY = 0x15;
constexpr std::uint8_t GET_PRINT_STATUS = 0xA3;
constexpr std::uint8_t IMAGE_ROW = 0x85;
} // namespace code

inline constexpr std::uint8_t ERROR_REPLY = 0xDB;
inline constexpr std::uint8_t NOT_SUPPORTED_REPLY = 0x00;
inline constexpr qsizetype FRAME_OVERHEAD = 7; // magic, type, length, checksum, trailer

// One frame as the printer sends it: 55 55, type, length, data, XOR checksum, AA AA.
QByteArray frame_of(std::uint8_t type, const QByteArray& data);

// An unsigned 16-bit value, big-endian.
QByteArray u16(unsigned value);

// Bytes as hexadecimal pairs separated by blanks, for the log and the complaints.
QString hex(const QByteArray& bytes);

// "SET_LABEL_DENSITY (0x21)".
QString name_of(std::uint8_t type);

// Whether a misbehaviour rule (a request code, ANY_REQUEST or NO_REQUEST) covers `type`.
bool applies(int rule, std::uint8_t type);

// The reply type a B1 answers a request code with (GET_INFO aside, answered with 0x40 + its
// key); NOT_SUPPORTED_REPLY for codes it does not know.
std::uint8_t reply_type_of(std::uint8_t request);

// What a well-behaved B1 answers to the information request with this key.
QByteArray info_value(int key, int density, int label_type);

// The tag of a label roll, as a GET_RFID reply carries it.
QByteArray tag_record();

// A heartbeat reply of 13 data bytes: closing state, power level, paper state and tag read
// state last.
QByteArray heartbeat_data(bool lid_open, int battery, bool paper_out);

// What is wrong with a request's data, as a B1 would refuse it; nothing when it is accepted.
std::optional<QString> refused_data(std::uint8_t type, const QByteArray& data);

// Where the client stands in the print sequence, as the printer checks it: density, label
// type, start print, start page, dimension, the rows, end page, then end print until it is
// answered true. Queries belong outside it.
class PrintSequence {
public:
    // Follows a request (not an image row); what it broke in the sequence, if anything.
    std::vector<QString> follow(std::uint8_t type);
    // The printer dropped the job (an error or not-supported reply, a refused print).
    void drop() {
        stage_ = Stage::Idle;
        disturbed_ = true;
    }
    // The simulator misbehaved: the client may give up on this sequence through no fault of
    // its own, and start again without a complaint.
    void disturb() { disturbed_ = true; }
    // Between the dimension and the end of the page, where image rows belong.
    bool taking_rows() const { return stage_ == Stage::Rows; }
    // END_PRINT was answered true: a print whose page has ended is complete.
    void end_print_answered() {
        if (stage_ == Stage::PageEnded) {
            stage_ = Stage::Idle;
        }
    }

private:
    enum class Stage { Idle, DensitySet, LabelTypeSet, PrintStarted, PageStarted, Rows, PageEnded };

    Stage stage_ = Stage::Idle;
    bool disturbed_ = false; // the simulator misbehaved during the current sequence
};

} // namespace tw::printersim
