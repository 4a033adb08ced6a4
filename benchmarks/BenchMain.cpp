// Benchmark entry point: like the tests, a private temporary home (the
// construction benchmark fills a user preset folder) and no network.

#include "PrivateHome.h"

#include <benchmark/benchmark.h>

int main (int argc, char** argv)
{
    if (! halcyon::test::ensurePrivateHome (argv))
        return 1;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    halcyon::test::removePrivateHome();
    return 0;
}
