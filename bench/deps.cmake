# What each benchmark links, beside Google Benchmark.
target_link_libraries(platform_bench PRIVATE platform)
