#pragma once

#include <benchmark/benchmark.h>

// Runs the registered benchmarks inside a Qt application object of type App, which takes
// its own options from the command line first.
template<typename App> int runBenchmarks(int argc, char **argv)
{
    App app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
