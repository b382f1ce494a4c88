/*
 * Walks the bit fields of an HEVC sequence parameter set or an AV1 sequence header up to the
 * picture size and ignores what follows it. Both parsers pull fields through BitReader, whose
 * failure flag is never cleared, so they read on without checking each field and test it once
 * before returning a size. HEVC input first goes through rbspOf, since an inserted byte would
 * shift every later field; AV1 input is read as it stands. av1Obu works on whole bytes instead and
 * finds where an OBU's payload starts and how long it claims to be.
 */
#include "pipeline/io/detail/CodedPictureSize.h"

#include <vector>

namespace pipeline::io::detail {
namespace {

// Reads bits most significant first; reading past the end sets `failed` and yields zeros.
class BitReader {
public:
    explicit BitReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t bits(int count)
    {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_bytes.size() * 8) {
                m_failed = true;
                return 0;
            }
            // Byte m_at / 8, counted from its top bit: at m_at 10 this is byte 1 shifted right by
            // 5, its third bit from the top.
            value = value << 1 | ((m_bytes[m_at / 8] >> (7 - m_at % 8)) & 1);
            ++m_at;
        }
        return value;
    }

    // Going through bits() means that skipping past the end also sets the failure flag. Counts
    // above 64 are fine here, because the older bits just fall off the unsigned value.
    void skip(int count) { (void)bits(count); }

    // Exp-Golomb ue(v) of HEVC; also AV1's uvlc, which differs only above 32 leading zeros.
    std::uint64_t unsignedExpGolomb()
    {
        int zeros = 0;
        // A failed read returns 0 and would look like one more leading zero, so the flag ends the
        // loop. The value returned after that means nothing; callers rely on failed().
        while (!m_failed && bits(1) == 0) {
            if (++zeros > 32) {
                m_failed = true;
                return 0;
            }
        }
        // The loop has already consumed the 1 that ends the zeros. For 00101 there are two zeros,
        // then bits(2) gives 1, so the result is 3 + 1 = 4.
        return (std::uint64_t(1) << zeros) - 1 + bits(zeros);
    }

    bool failed() const { return m_failed; }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_failed = false;
};

// The payload without HEVC's emulation prevention bytes (the 3 of every 00 00 03).
std::vector<std::uint8_t> rbspOf(std::span<const std::uint8_t> bytes)
{
    std::vector<std::uint8_t> rbsp;
    rbsp.reserve(bytes.size());
    int zeros = 0;
    for (const std::uint8_t byte : bytes) {
        // The count restarts after a dropped byte, so 00 00 03 00 00 03 01 becomes 00 00 00 00 01.
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(byte);
    }
    return rbsp;
}

void skipHevcProfileTierLevel(BitReader& in, int maxSubLayersMinus1)
{
    in.skip(96); // general profile, tier, compatibility and constraint flags, level
    // The flags of all sub-layers come before the data of the first one, so they have to be
    // remembered for the second loop.
    std::vector<bool> profilePresent(maxSubLayersMinus1), levelPresent(maxSubLayersMinus1);
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        profilePresent[i] = in.bits(1) != 0;
        levelPresent[i] = in.bits(1) != 0;
    }
    // The flag pairs are padded to eight: with 2 sub-layers, 4 bits of flags are followed by 12
    // bits to skip. The count comes from a 3-bit field, so it is at most 7 and the padding stays
    // positive.
    if (maxSubLayersMinus1 > 0)
        in.skip(2 * (8 - maxSubLayersMinus1));
    for (int i = 0; i < maxSubLayersMinus1; ++i) {
        if (profilePresent[i])
            in.skip(88);
        if (levelPresent[i])
            in.skip(8);
    }
}

} // namespace

std::optional<CodedSize> hevcSequenceParameterSetSize(std::span<const std::uint8_t> nalUnit)
{
    constexpr int kSequenceParameterSet = 33;
    // Two header bytes and at least one byte of content; the indexing and subspan(2) below depend
    // on it.
    if (nalUnit.size() < 3)
        return std::nullopt;
    // The type is the six bits after the top one: a first byte of 0x42 gives 33. The layer id
    // straddles both bytes, its highest bit being the lowest of the first byte.
    const int type = (nalUnit[0] >> 1) & 0x3F;
    const int layer = (nalUnit[0] & 1) << 5 | nalUnit[1] >> 3;
    if (type != kSequenceParameterSet || layer != 0)
        return std::nullopt;
    const auto rbsp = rbspOf(nalUnit.subspan(2));
    // The reader only views the bytes, so the unescaped copy must stay a named local that outlives
    // it.
    BitReader in(rbsp);
    in.skip(4); // sps_video_parameter_set_id
    const int maxSubLayersMinus1 = static_cast<int>(in.bits(3));
    in.skip(1); // sps_temporal_id_nesting_flag
    skipHevcProfileTierLevel(in, maxSubLayersMinus1);
    (void)in.unsignedExpGolomb(); // sps_seq_parameter_set_id
    // The extra flag is present only for this value; skipping it in other cases, or missing it
    // here, would put the width one bit off.
    if (in.unsignedExpGolomb() == 3) // chroma_format_idc 4:4:4
        in.skip(1);                  // separate_colour_plane_flag
    const auto width = in.unsignedExpGolomb();
    const auto height = in.unsignedExpGolomb();
    if (in.failed())
        return std::nullopt;
    return CodedSize{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)};
}

std::optional<CodedSize> av1SequenceHeaderSize(std::span<const std::uint8_t> payload)
{
    BitReader in(payload);
    in.skip(4); // seq_profile, still_picture
    const bool reducedStillPictureHeader = in.bits(1) != 0;
    if (reducedStillPictureHeader) {
        in.skip(5); // seq_level_idx[0]
    } else {
        bool decoderModelInfoPresent = false;
        int bufferDelayBits = 0;
        if (in.bits(1) != 0) { // timing_info_present_flag
            in.skip(64);       // num_units_in_display_tick, time_scale
            if (in.bits(1) != 0)
                (void)in.unsignedExpGolomb(); // num_ticks_per_picture_minus_1
            decoderModelInfoPresent = in.bits(1) != 0;
            if (decoderModelInfoPresent) {
                // Stored minus one, so 1 to 32 bits. The length is needed below to step over the
                // delays of each operating point.
                bufferDelayBits = static_cast<int>(in.bits(5)) + 1;
                in.skip(32 + 5 + 5); // decoding tick, removal and presentation time lengths
            }
        }
        const bool initialDisplayDelayPresent = in.bits(1) != 0;
        const int operatingPoints = static_cast<int>(in.bits(5)) + 1;
        for (int i = 0; i < operatingPoints && !in.failed(); ++i) {
            in.skip(12); // operating_point_idc
            if (in.bits(5) > 7) // seq_level_idx
                in.skip(1);     // seq_tier
            if (decoderModelInfoPresent && in.bits(1) != 0)
                in.skip(2 * bufferDelayBits + 1); // decoder and encoder buffer delays, low delay mode
            if (initialDisplayDelayPresent && in.bits(1) != 0)
                in.skip(4);
        }
    }
    // The header first states how many bits each dimension takes, 1 to 16, then the dimension
    // minus one. A field of 10 means 11 bits, and 1919 read from them is a width of 1920.
    const int widthBits = static_cast<int>(in.bits(4)) + 1;
    const int heightBits = static_cast<int>(in.bits(4)) + 1;
    const auto width = in.bits(widthBits) + 1;
    const auto height = in.bits(heightBits) + 1;
    if (in.failed())
        return std::nullopt;
    return CodedSize{static_cast<std::int64_t>(width), static_cast<std::int64_t>(height)};
}

std::optional<Av1Obu> av1Obu(std::span<const std::uint8_t> bytes)
{
    if (bytes.empty())
        return std::nullopt;
    Av1Obu obu;
    // A first byte of 0x0A gives type 1, no extension byte and a size field to follow.
    obu.type = (bytes[0] >> 3) & 0xF;
    const bool extension = (bytes[0] & 0x4) != 0;
    const bool hasSize = (bytes[0] & 0x2) != 0;
    obu.headerBytes = extension ? 2 : 1;
    if (!hasSize) {
        // Fails for a lone byte that announces an extension, and keeps the subtraction below from
        // wrapping.
        if (bytes.size() < obu.headerBytes)
            return std::nullopt;
        obu.payloadBytes = bytes.size() - obu.headerBytes; // the OBU runs to the end
        return obu;
    }
    std::uint64_t size = 0;
    for (int i = 0;; ++i) { // leb128, at most 8 bytes
        if (i == 8 || obu.headerBytes >= bytes.size())
            return std::nullopt;
        // Advancing headerBytes counts the size field into the header, so it ends at the payload's
        // first byte. Each byte adds seven bits, lowest first: AC 02 is 44 + (2 << 7) = 300.
        const std::uint8_t byte = bytes[obu.headerBytes++];
        size |= std::uint64_t(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0)
            break;
    }
    // Not compared with the bytes at hand; forEachAv1SequenceHeader does that before it cuts out
    // the payload.
    obu.payloadBytes = size;
    return obu;
}

} // namespace pipeline::io::detail
