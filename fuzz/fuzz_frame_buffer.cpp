// FrameBuffer on arbitrary streams: the first byte picks the framing, the second the fixed
// length, the third the chunk size; the rest is the stream.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "scale/protocol/framing.hpp"

using vost::scale::FrameBuffer;
using vost::scale::Framing;

// Feeds the stream to one FrameBuffer in equal pieces, the last possibly shorter, and aborts when
// a frame breaks its framing's rule or too much stays pending. The sizes of the frames are added
// up across pieces and compared with the stream at the end.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3)
        return 0;
    const Framing framing = data[0] % 3 == 0   ? Framing::line()
                            : data[0] % 3 == 1 ? Framing::stx_etx()
                                               : Framing::fixed_len(data[1]);
    // A zero step would never advance the loop. With 7, a stream of 20 bytes arrives as 7, 7 and
    // 6.
    const std::size_t chunk = data[2] == 0 ? 1 : data[2];
    std::span<const std::uint8_t> stream(data + 3, size - 3);

    FrameBuffer buffer(framing);
    std::size_t framed = 0;
    for (std::size_t offset = 0; offset < stream.size(); offset += chunk) {
        auto piece = stream.subspan(offset, std::min(chunk, stream.size() - offset));
        for (const auto& frame : buffer.push(piece)) {
            framed += frame.size();
            switch (framing.type) {
                case Framing::Type::Line:
                    if (frame.empty())
                        std::abort();
                    for (auto b : frame)
                        if (b == '\r' || b == '\n')
                            std::abort();
                    break;
                case Framing::Type::StxEtx:
                    if (frame.size() > FrameBuffer::kMaxPending)
                        std::abort();
                    break;
                case Framing::Type::FixedLen:
                    // A fixed length of 0 is expected to act as 1, so each frame still consumes
                    // input.
                    if (frame.size() != (framing.len == 0 ? 1 : framing.len))
                        std::abort();
                    break;
            }
        }
        if (buffer.pending() > FrameBuffer::kMaxPending)
            std::abort();
    }
    // Delimiters may be dropped, but no byte may be delivered twice.
    if (framed > stream.size())
        std::abort();
    return 0;
}
