#pragma once

#include <cstdint>
#include <optional>
#include <span>

// The picture size a video bitstream's header states, read without a decoder: what the decoder
// will allocate for. Each reader bounds its reads by the span and answers nothing for anything
// it cannot follow; none throws.
namespace pipeline::io::detail {

struct CodedSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

/// An HEVC sequence parameter set NAL unit, its two-byte header included: the luma picture size
/// (pic_width/height_in_luma_samples), before the conformance window crops it. Nothing for
/// another NAL type or a layer above the base.
std::optional<CodedSize> hevcSequenceParameterSetSize(std::span<const std::uint8_t> nalUnit);

/// An AV1 sequence header OBU's payload (after the OBU header and size): the largest frame size
/// (max_frame_width/height_minus_1 + 1).
std::optional<CodedSize> av1SequenceHeaderSize(std::span<const std::uint8_t> payload);

/// The OBUs of an AV1 stream one after another in `bytes`: calls `onSequenceHeader` with the
/// payload of each sequence header OBU. False when an OBU runs past the end.
template <typename Visit>
bool forEachAv1SequenceHeader(std::span<const std::uint8_t> bytes, Visit&& onSequenceHeader);

/// An OBU's type, the length of its header (size field included) and the length its payload
/// claims, from the header at the start of `bytes`; the payload itself need not be there. An OBU
/// without a size field claims the rest of `bytes`. Nothing when the header is cut short.
struct Av1Obu {
    int type = 0;
    std::size_t headerBytes = 0;
    std::uint64_t payloadBytes = 0;
};
std::optional<Av1Obu> av1Obu(std::span<const std::uint8_t> bytes);

template <typename Visit>
bool forEachAv1SequenceHeader(std::span<const std::uint8_t> bytes, Visit&& onSequenceHeader)
{
    constexpr int kSequenceHeader = 1;
    while (!bytes.empty()) {
        const auto obu = av1Obu(bytes);
        if (!obu || obu->payloadBytes > bytes.size() - obu->headerBytes)
            return false;
        if (obu->type == kSequenceHeader)
            onSequenceHeader(bytes.subspan(obu->headerBytes, obu->payloadBytes));
        bytes = bytes.subspan(obu->headerBytes + obu->payloadBytes);
    }
    return true;
}

} // namespace pipeline::io::detail
