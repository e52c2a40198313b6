/*
 * Turns a named status bit into one radio query and a mask test on one byte of the answer. Test
 * looks up the bit's source in Info, asks for that reply and passes it to Decode, which can also
 * be used on a reply already at hand. No state is kept between calls.
 */
#include "radio/RadioStatusBits.h"

#include "radio/RadioQuery.h"

namespace RadioStatus {

namespace {

const char* Command(Source source) { return source == Source::Icon ? "IC;" : "DS;"; }

}  // namespace

BitInfo Info(Bit bit) {
    switch (bit) {
        case Bit::BSet:
            return {Source::Icon, 3, 0x40, false};
        case Bit::TxTest:
            return {Source::Icon, 3, 0x20, false};
        case Bit::SubRx:
            return {Source::Icon, 4, 0x01, false};
        case Bit::SubRxAntennaMain:
            return {Source::Icon, 4, 0x08, false};
        case Bit::SubRxNoiseReduction:
            return {Source::Icon, 7, 0x04, false};
        case Bit::CWTune:
            return {Source::Display, 12, 0x08, false};
        case Bit::NoiseReduction:
            return {Source::Display, 12, 0x04, false};
        case Bit::Notch:
            // The only entry that accepts either bit: a masked value of 0x01, 0x02 or 0x03 counts
            // as on.
            return {Source::Display, 12, 0x03, true};
        case Bit::RxAntenna:
            return {Source::Display, 12, 0x20, false};
        case Bit::Atu:
            return {Source::Display, 12, 0x10, false};
    }
    return {Source::Icon, 3, 0, false};
}

std::optional<bool> Decode(Bit bit, const std::string& reply) {
    const BitInfo info = Info(bit);
    // Only a whole reply of its own kind carries the bit; a part of one tells nothing.
    const auto found = RadioQuery::FindReply(reply, RadioQuery::FormOf(Command(info.source)));
    // Bytes before or after the reply also make the answer unknown, since positions count from its
    // first letter.
    if (!found || found->pos != 0 || found->length != reply.size()) return std::nullopt;
    // Positions count from 1, so position 12 is index 11.
    const auto byte = static_cast<uint8_t>(reply[size_t(info.position - 1)]);
    return info.any ? (byte & info.mask) != 0 : (byte & info.mask) == info.mask;
}

std::optional<std::string> ReadIcon() { return RadioQuery::Ask("IC;"); }

std::optional<std::string> ReadDisplay() { return RadioQuery::Ask("DS;"); }

std::optional<bool> Test(Bit bit) {
    const auto reply = Info(bit).source == Source::Icon ? ReadIcon() : ReadDisplay();
    if (!reply) return std::nullopt;
    return Decode(bit, *reply);
}

}  // namespace RadioStatus
