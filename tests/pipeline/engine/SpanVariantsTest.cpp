// Which compiled form of the span loops runs.

#include "pipeline/engine/detail/SpanVariants.h"

#include <gtest/gtest.h>

using pipeline::detail::activeSpanVariant;
using pipeline::detail::capSpanVariants;
using pipeline::detail::cpuSupports;
using pipeline::detail::SpanVariant;

TEST(SpanVariants, TheMostCapableSupportedVariantRunsWithinTheCap)
{
    EXPECT_TRUE(cpuSupports(SpanVariant::baseline));
    // Written as an implication: a processor with avx512 must also report avx2.
    EXPECT_TRUE(!cpuSupports(SpanVariant::avx512) || cpuSupports(SpanVariant::avx2));
    const auto bestWithin = [](SpanVariant cap) {
        for (const SpanVariant variant : {SpanVariant::avx512, SpanVariant::avx2}) {
            // This acts as a cap only because more capable variants have smaller enum values.
            if (variant >= cap && cpuSupports(variant))
                return variant;
        }
        return SpanVariant::baseline;
    };
    for (const SpanVariant cap : {SpanVariant::baseline, SpanVariant::avx2, SpanVariant::avx512}) {
        // The cap outlasts the call, so ending the loop on avx512 leaves the widest choice in
        // place.
        capSpanVariants(cap);
        EXPECT_EQ(activeSpanVariant(), bestWithin(cap));
    }
}
