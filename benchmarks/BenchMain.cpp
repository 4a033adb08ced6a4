#include <benchmark/benchmark.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Benchmarks never call the update endpoint.
    setenv ("HALCYON_UPDATE_URL", "", 1);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
