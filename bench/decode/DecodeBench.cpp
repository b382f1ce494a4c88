// The largest sample JPEG (5184 × 3456, 17.9 MP) through each stage of a bitmap decode.
//
// TurboJpegDecode is libjpeg-turbo alone into a reused RGB buffer; TurboJpegDecodeFreshBuffer
// allocates that buffer each time, as a decode of a new file must. ConvertToTexture is our
// conversion alone (texture allocation, sRGB → linear, half-float store, orientation).
// DecodeImageFile is the whole road: read, decode, convert. Its goal: within 1.5× of the
// fresh-buffer decode plus the conversion.
//
// Large buffers come from fresh mmap pages, so every run pays for first touching them; in a
// virtual machine that lazily backs guest memory this can cost more than the decode. The
// "WarmHeap" runs, registered last, keep freed memory in the heap (mallopt) so that they time
// the computation alone, as on a machine where page faults are cheap.
#include "pipeline/io/FileBytes.h"
#include "pipeline/io/ImageDecoder.h"
#include "pipeline/io/TextureWriter.h"
#include "pipeline/io/detail/FormatDecoders.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <turbojpeg.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

const char* const kLargestJpeg = "../shared/testdata/jpeg/canon_eos_1300d.jpg";

const std::vector<std::uint8_t>& jpegBytes()
{
    static const std::vector<std::uint8_t> bytes = pipeline::io::readWholeFile(kLargestJpeg).value_or(std::vector<std::uint8_t>{});
    return bytes;
}

void reportPixels(benchmark::State& state, int width, int height)
{
    state.counters["MP/s"] = benchmark::Counter(double(width) * height * 1e-6 * double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}

void decodeWithTurboJpeg(benchmark::State& state, bool freshBuffer)
{
    const auto& bytes = jpegBytes();
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourspace = 0;
    auto* data = const_cast<unsigned char*>(bytes.data());
    if (bytes.empty() || tjDecompressHeader3(handle, data, bytes.size(), &width, &height, &subsampling, &colourspace)) {
        state.SkipWithError("sample JPEG missing; run from the project root");
        tjDestroy(handle);
        return;
    }
    std::vector<unsigned char> reused(std::size_t(width) * height * 3, 1);
    for (auto _ : state) {
        std::unique_ptr<unsigned char[]> fresh(freshBuffer ? new unsigned char[reused.size()] : nullptr);
        unsigned char* out = freshBuffer ? fresh.get() : reused.data();
        tjDecompress2(handle, data, bytes.size(), out, width, 0, height, TJPF_RGB, 0);
        benchmark::DoNotOptimize(out);
    }
    tjDestroy(handle);
    reportPixels(state, width, height);
}

void BM_TurboJpegDecode(benchmark::State& state) { decodeWithTurboJpeg(state, false); }
void BM_TurboJpegDecodeFreshBuffer(benchmark::State& state) { decodeWithTurboJpeg(state, true); }

void BM_ConvertToTexture(benchmark::State& state)
{
    const auto stored = pipeline::io::detail::decodeJpeg(jpegBytes(), 0, kLargestJpeg);
    if (!stored) {
        state.SkipWithError("sample JPEG missing; run from the project root");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(pipeline::io::writeTexture(*stored, 1));
    reportPixels(state, stored->width, stored->height);
}

void BM_DecodeImageFile(benchmark::State& state)
{
    pipeline::io::DecodeOptions options;
    options.minimumLongEdge = static_cast<int>(state.range(0));
    int width = 0, height = 0;
    for (auto _ : state) {
        auto decoded = pipeline::io::decodeImageFile(kLargestJpeg, options);
        if (!decoded) {
            state.SkipWithError("sample JPEG missing; run from the project root");
            return;
        }
        width = decoded->fullWidth;
        height = decoded->fullHeight;
        benchmark::DoNotOptimize(decoded->texture);
    }
    reportPixels(state, width, height);
}

void keepFreedMemory()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Times `body` with freed memory kept in the heap, so that later runs reuse touched pages.
template <typename Benchmark>
void warmHeap(benchmark::State& state, Benchmark body)
{
    keepFreedMemory();
    body(state);
}

void BM_WarmHeap_TurboJpegDecodeFreshBuffer(benchmark::State& state)
{
    warmHeap(state, [](benchmark::State& s) { decodeWithTurboJpeg(s, true); });
}
void BM_WarmHeap_ConvertToTexture(benchmark::State& state) { warmHeap(state, BM_ConvertToTexture); }
void BM_WarmHeap_DecodeImageFile(benchmark::State& state) { warmHeap(state, BM_DecodeImageFile); }

} // namespace

BENCHMARK(BM_TurboJpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TurboJpegDecodeFreshBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertToTexture)->Unit(benchmark::kMillisecond)->UseRealTime();
// 0: every pixel; 640: a thumbnail-sized decode (DCT scaling to 1/8).
BENCHMARK(BM_DecodeImageFile)->Arg(0)->Arg(1944)->Arg(640)->Unit(benchmark::kMillisecond)->UseRealTime();
// Repetitions: the first run of each warms the heap; read the later ones (or the median).
BENCHMARK(BM_WarmHeap_TurboJpegDecodeFreshBuffer)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarmHeap_ConvertToTexture)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WarmHeap_DecodeImageFile)->Arg(0)->Iterations(3)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
