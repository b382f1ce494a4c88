// Which compiled form of the span loops runs.

#include "pipeline/kernels/detail/SpanVariants.h"

#include <gtest/gtest.h>

using pipeline::kernels::detail::activeSpanVariant;
using pipeline::kernels::detail::capSpanVariants;
using pipeline::kernels::detail::cpuSupports;
using pipeline::kernels::detail::SpanVariant;

// Recomputes the expected choice under each cap from what the CPU supports, so the test holds on
// machines with and without AVX.
TEST(SpanVariants, TheMostCapableSupportedVariantRunsWithinTheCap)
{
    EXPECT_TRUE(cpuSupports(SpanVariant::baseline));
    EXPECT_TRUE(!cpuSupports(SpanVariant::avx512) || cpuSupports(SpanVariant::avx2));
    const auto bestWithin = [](SpanVariant cap) {
        for (const SpanVariant variant : {SpanVariant::avx512, SpanVariant::avx2}) {
            // Means "no more capable than the cap" because the enumerators run from most to least
            // capable; reordering them would break this comparison.
            if (variant >= cap && cpuSupports(variant))
                return variant;
        }
        return SpanVariant::baseline;
    };
    // Ends on avx512, so tests that run later in this process are not left capped to a slower
    // variant.
    for (const SpanVariant cap : {SpanVariant::baseline, SpanVariant::avx2, SpanVariant::avx512}) {
        capSpanVariants(cap);
        EXPECT_EQ(activeSpanVariant(), bestWithin(cap));
    }
}
